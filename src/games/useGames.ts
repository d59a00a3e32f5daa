// React reads of the user's own games. The home summary and the lists poll only while
// the user socket is not open; its events patch them in place (useLiveGameUpdates).
import { keepPreviousData, useInfiniteQuery, useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { statusOf } from '../lib/api/errors';
import { onSignedInEvent, useSignedInStore } from '../shell/socket/signedInEvents';
import type { SocketStatus } from '../shell/socket/userSocket';
import { archiveGame, fetchCounts, fetchHome, fetchListPage, fetchOverview, publishGame } from './gamesApi';
import { gameKeys, LIST_FRESH_MS, POLL_MS } from './keys';
import { applyGameEvent, refreshAfterMilestone } from './patch';
import type { ListFilter } from './types';

/** How often the home summary and the lists poll for a socket status. */
export function listPollInterval(status: SocketStatus): number | false {
  return status === 'open' ? false : POLL_MS;
}

function useListPolling() {
  const status = useSignedInStore((s) => s.socketStatus);
  const interval = listPollInterval(status);
  return { refetchInterval: interval, refetchOnWindowFocus: interval !== false };
}

export function useHome() {
  const { user } = useAuth();
  const polling = useListPolling();
  return useQuery({
    queryKey: gameKeys.homeOf(user?.id ?? null),
    queryFn: fetchHome,
    enabled: !!user,
    staleTime: LIST_FRESH_MS,
    ...polling,
  });
}

export function useGameCounts(enabled = true) {
  const { user } = useAuth();
  return useQuery({
    queryKey: gameKeys.countsOf(user?.id ?? null),
    queryFn: fetchCounts,
    enabled: enabled && !!user,
    staleTime: 30_000,
    refetchOnWindowFocus: true,
  });
}

export function useGameList(filter: ListFilter, q: string, options: { limit?: number; enabled?: boolean } = {}) {
  const { user } = useAuth();
  const limit = options.limit ?? 24;
  const polling = useListPolling();
  return useInfiniteQuery({
    queryKey: gameKeys.list(filter, q, limit, user?.id ?? null),
    queryFn: ({ pageParam }) => fetchListPage(filter, q, pageParam, limit),
    initialPageParam: null as string | null,
    getNextPageParam: (page) => page.next,
    enabled: (options.enabled ?? true) && !!user,
    staleTime: LIST_FRESH_MS,
    placeholderData: keepPreviousData,
    ...polling,
  });
}

export function useGameOverview(gameId: number | null) {
  const { user } = useAuth();
  return useQuery({
    queryKey: gameKeys.overviewOf(gameId ?? 0, user?.id ?? null),
    queryFn: () => fetchOverview(gameId as number),
    enabled: !!gameId && gameId > 0,
    refetchInterval: POLL_MS,
    retry: (count, error) => count < 1 && statusOf(error) !== 403 && statusOf(error) !== 404,
  });
}

export function usePublishGame(gameId: number) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (notes?: string) => publishGame(gameId, notes),
    onSettled: () => {
      void client.invalidateQueries({ queryKey: gameKeys.home });
      void client.invalidateQueries({ queryKey: gameKeys.counts });
      void client.invalidateQueries({ queryKey: gameKeys.lists });
      void client.invalidateQueries({ queryKey: gameKeys.overview(gameId) });
      void client.invalidateQueries({ queryKey: ['games'] });
    },
  });
}

export function useArchiveGame(gameId: number) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (archived: boolean) => archiveGame(gameId, archived),
    onSettled: () => void client.invalidateQueries({ queryKey: gameKeys.all }),
  });
}

/** Keeps the cached games current from the user socket for the life of the page. */
export function useLiveGameUpdates(): void {
  const client = useQueryClient();
  useEffect(
    () =>
      onSignedInEvent((event) => {
        if (event.type === 'game') applyGameEvent(client, event);
        else if (event.type === 'milestone') {
          const id = event.milestone.game_id;
          refreshAfterMilestone(client, typeof id === 'number' ? id : null);
        } else if (event.type === 'celebration') refreshAfterMilestone(client, event.game_id);
      }),
    [client],
  );
}
