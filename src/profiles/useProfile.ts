// Queries and mutations of a profile.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useAuth } from '../auth/AuthProvider';
import { statusOf } from '../lib/api/errors';
import { fetchBlocked, fetchPeople, fetchProfile, fetchUserGames, setBlocked, toggleFollow } from './profileApi';
import type { Profile } from './profile';

export const profileKeys = {
  profile: (username: string) => ['user-profile', username] as const,
  games: (username: string, order: string) => ['user-games', username, order] as const,
  followers: (username: string) => ['user-followers', username] as const,
  following: (username: string) => ['user-following', username] as const,
  blocked: ['signed-in', 'blocked'] as const,
};

export function useProfile(username: string) {
  return useQuery({
    queryKey: profileKeys.profile(username),
    queryFn: () => fetchProfile(username),
    staleTime: 30_000,
    retry: (count, error) => count < 1 && statusOf(error) !== 404,
  });
}

export function useUserGames(username: string, order: string, enabled: boolean) {
  return useQuery({ queryKey: profileKeys.games(username, order), queryFn: () => fetchUserGames(username, order), enabled });
}

export function usePeople(username: string, which: 'followers' | 'following', enabled: boolean) {
  return useQuery({
    queryKey: which === 'followers' ? profileKeys.followers(username) : profileKeys.following(username),
    queryFn: () => fetchPeople(username, which),
    enabled,
    staleTime: 60_000,
  });
}

export function useBlocked(enabled: boolean) {
  const { user } = useAuth();
  return useQuery({ queryKey: profileKeys.blocked, queryFn: fetchBlocked, enabled: enabled && !!user, staleTime: 30_000, retry: false });
}

/** The follow toggle: the record moves at once, the answer settles it, a failure puts it back. */
export function useFollow(username: string) {
  const client = useQueryClient();
  return async (): Promise<boolean> => {
    const key = profileKeys.profile(username);
    const before = client.getQueryData<Profile>(key);
    if (!before) return false;
    const wanted = !before.is_following;
    const followers = Math.max(0, before.stats.followers + (wanted ? 1 : -1));
    client.setQueryData<Profile>(key, { ...before, is_following: wanted, stats: { ...before.stats, followers } });
    try {
      const answer = await toggleFollow(username);
      client.setQueryData<Profile>(key, (p) =>
        p ? { ...p, is_following: answer.is_following, stats: { ...p.stats, followers: answer.follower_count ?? p.stats.followers } } : p,
      );
      return true;
    } catch {
      client.setQueryData(key, before);
      return false;
    } finally {
      void client.invalidateQueries({ queryKey: ['signed-in', 'saved', 'following'] });
      void client.invalidateQueries({ queryKey: profileKeys.followers(username) });
    }
  };
}

export function useBlock(username: string) {
  const client = useQueryClient();
  return async (wanted: boolean): Promise<boolean> => {
    try {
      const now = await setBlocked(username, wanted);
      client.setQueryData<Profile>(profileKeys.profile(username), (p) =>
        p ? { ...p, is_blocked: now, is_following: now ? false : p.is_following } : p,
      );
      return now === wanted;
    } catch {
      return false;
    } finally {
      void client.invalidateQueries({ queryKey: profileKeys.blocked });
      void client.invalidateQueries({ queryKey: profileKeys.profile(username) });
      void client.invalidateQueries({ queryKey: ['marketplace-me'] });
      void client.invalidateQueries({ queryKey: ['signed-in', 'saved'] });
    }
  };
}
