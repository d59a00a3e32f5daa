// How the user socket's events change the query cache.
import type { QueryClient } from '@tanstack/react-query';
import type { SocketEvent } from './messages';
import type { UnreadCounts } from './unread';

export const UNREAD_KEY = ['activity', 'unread'] as const;
export const ACTIVITY_FEED_KEY = ['activity', 'feed'] as const;
export const CHAT_ROOMS_KEY = ['activity', 'rooms'] as const;
/** The signed-in user's rooms; under `CHAT_ROOMS_KEY` so the events above reach every user's. */
export const chatRoomsKey = (userId: number | null) => [...CHAT_ROOMS_KEY, userId] as const;
export const GAMES_KEY = ['games'] as const;
export const LIBRARY_KEY = ['library'] as const;
export const GAME_REFRESH_DELAY_MS = 2000;

export function setUnread(client: QueryClient, unread: UnreadCounts): void {
  client.setQueryData(UNREAD_KEY, unread);
}

/** Puts a new item at the front of every cached feed page list that has not got it yet. */
function insertActivity(client: QueryClient, item: { id: number }): void {
  client.setQueriesData({ queryKey: ACTIVITY_FEED_KEY }, (data: unknown) => {
    const d = data as { results?: { id?: unknown }[] } | undefined;
    if (!d || !Array.isArray(d.results) || d.results.some((r) => r?.id === item.id)) return data;
    return { ...d, results: [item, ...d.results] };
  });
}

/**
 * Applies events to the cache. Run-state changes of games are gathered: the lists are
 * refreshed once, 2 s after the first change, however many arrive in between.
 */
export function createEventApplier(client: QueryClient) {
  const lastRunState = new Map<number, string>();
  const changed = new Set<number>();
  let timer: ReturnType<typeof setTimeout> | null = null;

  const flush = () => {
    timer = null;
    const games = [...changed];
    changed.clear();
    void client.invalidateQueries({ queryKey: ['library-home'] });
    void client.invalidateQueries({ queryKey: ['game-counts'] });
    for (const id of games) void client.invalidateQueries({ queryKey: ['game-overview', String(id)] });
    void client.invalidateQueries({ queryKey: GAMES_KEY });
  };

  return {
    apply(event: SocketEvent, context: { reconnect: boolean }) {
      switch (event.type) {
        case 'ready':
          if (event.unread) setUnread(client, event.unread);
          if (context.reconnect) {
            lastRunState.clear();
            void client.invalidateQueries({ queryKey: ACTIVITY_FEED_KEY });
            void client.invalidateQueries({ queryKey: CHAT_ROOMS_KEY });
            void client.invalidateQueries({ queryKey: GAMES_KEY });
            void client.invalidateQueries({ queryKey: LIBRARY_KEY });
          }
          break;
        case 'activity':
          insertActivity(client, event.item);
          if (event.unread) setUnread(client, event.unread);
          if (event.item.kind === 'chat_message') void client.invalidateQueries({ queryKey: CHAT_ROOMS_KEY });
          break;
        case 'unread':
          setUnread(client, event.unread);
          break;
        case 'game':
          if (lastRunState.get(event.game_id) === event.run_state) break;
          lastRunState.set(event.game_id, event.run_state);
          changed.add(event.game_id);
          timer ??= setTimeout(flush, GAME_REFRESH_DELAY_MS);
          break;
        default:
          break;
      }
    },
    /** Polled counts that changed: the feed and the chat rooms are stale too. */
    polledUnread(unread: UnreadCounts) {
      setUnread(client, unread);
      void client.invalidateQueries({ queryKey: ACTIVITY_FEED_KEY });
      void client.invalidateQueries({ queryKey: CHAT_ROOMS_KEY });
    },
    dispose() {
      if (timer) clearTimeout(timer);
      timer = null;
    },
  };
}
