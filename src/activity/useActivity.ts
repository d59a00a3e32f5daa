// The activity page's queries, live items and read marks.
import { useInfiniteQuery, useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { onSignedInEvent } from '../shell/socket/signedInEvents';
import { fetchFeedPage, fetchRooms, markAllRead, markItemsRead, readRoom } from './activityApi';
import { FILTERS, markRead, upsertLive, type ActivityItem, type FeedPages, type Filter, type Room } from './rules';

// Under the shell's ["activity", "feed"] so its invalidations reach these pages too.
export const feedKey = (filter: Filter) => ['activity', 'feed', filter, 'pages'] as const;
export const roomsKey = ['activity', 'rooms', 'page'] as const;
const UNREAD = ['activity', 'unread'] as const;

export function useFeed(filter: Filter) {
  const { user } = useAuth();
  return useInfiniteQuery({
    queryKey: feedKey(filter),
    queryFn: ({ pageParam }) => fetchFeedPage(filter, pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: (p) => p.next,
    enabled: !!user && filter !== 'chats',
    staleTime: 15_000,
    refetchOnWindowFocus: true,
  });
}

export function useRooms() {
  const { user } = useAuth();
  return useQuery({ queryKey: roomsKey, queryFn: fetchRooms, enabled: !!user, staleTime: 20_000, refetchOnWindowFocus: true });
}

function eachFeed(client: QueryClient, edit: (data: FeedPages | undefined, filter: Filter) => FeedPages | undefined) {
  for (const f of FILTERS) client.setQueryData<FeedPages>(feedKey(f), (d) => edit(d, f));
}

/** Live items from the user socket go first into every feed they belong to. */
export function useLiveItems() {
  const client = useQueryClient();
  useEffect(
    () =>
      onSignedInEvent((event) => {
        if (event.type !== 'activity') return;
        eachFeed(client, (d, f) => upsertLive(d, event.item as ActivityItem, f));
      }),
    [client],
  );
}

export function useReadMarks() {
  const client = useQueryClient();
  const settle = (answer: Promise<unknown>) =>
    answer.then(
      (counts) => client.setQueryData(UNREAD, counts),
      () => void client.invalidateQueries({ queryKey: UNREAD }),
    );
  return {
    items(ids: number[]) {
      if (!ids.length) return;
      eachFeed(client, (d) => markRead(d, { ids: new Set(ids) }));
      void settle(markItemsRead(ids));
    },
    async all(filter: Filter) {
      eachFeed(client, (d) => markRead(d, { filter }));
      if (filter === 'all' || filter === 'chats') {
        const rooms = client.getQueryData<Room[]>(roomsKey) ?? [];
        await Promise.all(rooms.filter((r) => (r.unread ?? 0) > 0).map((r) => readRoom(r.room_id, r.last_message?.id).catch(() => 0)));
        client.setQueryData<Room[]>(roomsKey, (rs) => rs?.map((r) => ({ ...r, unread: 0 })));
      }
      try {
        client.setQueryData(UNREAD, await markAllRead(filter));
      } catch {
        void client.invalidateQueries({ queryKey: ['activity'] });
      }
    },
    async room(room: Room) {
      client.setQueryData<Room[]>(roomsKey, (rs) => rs?.map((r) => (r.room_id === room.room_id ? { ...r, unread: 0 } : r)));
      try {
        const unread = await readRoom(room.room_id, room.last_message?.id);
        client.setQueryData<Room[]>(roomsKey, (rs) => rs?.map((r) => (r.room_id === room.room_id ? { ...r, unread } : r)));
      } catch {
        void client.invalidateQueries({ queryKey: UNREAD });
      }
    },
  };
}
