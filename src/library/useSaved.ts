// Queries and toggles of the saved page. The lists live in the query cache and the toggles
// patch them in place; a toggle that fails puts the earlier state back.
import { useInfiniteQuery, useQuery, useQueryClient, type InfiniteData, type QueryClient } from '@tanstack/react-query';
import { useAuth } from '../auth/AuthProvider';
import {
  fetchFavorites,
  fetchFollowing,
  fetchRecent,
  setFavorite,
  setFollowing,
  type FavoriteRow,
  type Following,
  type SavedPage,
} from './libraryApi';

export const savedKeys = {
  recent: ['signed-in', 'saved', 'recent'] as const,
  favorites: ['signed-in', 'saved', 'favorites'] as const,
  following: ['signed-in', 'saved', 'following'] as const,
};

const FRESH_MS = 60_000;

export function useRecent() {
  const { user } = useAuth();
  return useInfiniteQuery({
    queryKey: savedKeys.recent,
    queryFn: ({ pageParam }) => fetchRecent(pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: (p) => p.next,
    enabled: !!user,
    staleTime: FRESH_MS,
  });
}

export function useFavorites() {
  const { user } = useAuth();
  return useInfiniteQuery({
    queryKey: savedKeys.favorites,
    queryFn: ({ pageParam }) => fetchFavorites(pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: (p) => p.next,
    enabled: !!user,
    staleTime: FRESH_MS,
  });
}

export function useFollowing(enabled = true) {
  const { user } = useAuth();
  return useQuery({ queryKey: savedKeys.following, queryFn: fetchFollowing, enabled: enabled && !!user, staleTime: FRESH_MS });
}

type Pages<T> = InfiniteData<SavedPage<T>, string | null>;

/** Removes one favourite from the cached pages; gives back a function that puts it back where it was. */
export function takeFavorite(client: QueryClient, gameId: number): () => void {
  const before = client.getQueryData<Pages<FavoriteRow>>(savedKeys.favorites);
  client.setQueryData<Pages<FavoriteRow>>(savedKeys.favorites, (data) =>
    data ? { ...data, pages: data.pages.map((p) => ({ ...p, results: p.results.filter((r) => r.game.id !== gameId) })) } : data,
  );
  return () => client.setQueryData(savedKeys.favorites, before);
}

function invalidateViewer(client: QueryClient) {
  void client.invalidateQueries({ queryKey: ['marketplace-me'] });
  void client.invalidateQueries({ queryKey: ['my-favorites'] });
}

/** Sets a favourite; the caller patched the view first and gets false back when it must revert. */
export async function applyFavorite(client: QueryClient, gameId: number, wanted: boolean): Promise<boolean> {
  try {
    const now = await setFavorite(gameId, wanted);
    invalidateViewer(client);
    return now === wanted;
  } catch {
    return false;
  }
}

export function useFollowToggle() {
  const client = useQueryClient();
  return async (username: string, wanted: boolean): Promise<boolean> => {
    const before = client.getQueryData<Following>(savedKeys.following);
    const patch = (value: boolean) =>
      client.setQueryData<Following>(savedKeys.following, (data) =>
        data ? { ...data, creators: data.creators.map((c) => (c.username === username ? { ...c, is_following: value } : c)) } : data,
      );
    patch(wanted);
    let ok = false;
    try {
      ok = (await setFollowing(username, wanted)) === wanted;
    } catch {
      ok = false;
    }
    if (!ok) client.setQueryData(savedKeys.following, before);
    void client.invalidateQueries({ queryKey: ['user-profile', username] });
    void client.invalidateQueries({ queryKey: ['signed-in', 'profile', username] });
    return ok;
  };
}
