// React reads of the user's own games. The home summary and the lists poll only while
// the user socket is not open; its events patch them in place (useLiveGameUpdates).
import { keepPreviousData, useInfiniteQuery, useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { statusOf } from '../lib/api/errors';
import { onSignedInEvent, useSignedInStore } from '../shell/socket/signedInEvents';
import type { SocketStatus } from '../shell/socket/userSocket';
import { useTexts } from '../lib/i18n/useTexts';
import { failureCodeWording } from '../studio/agent/failures';
import { AGENT_TEXTS, type AgentTextKey } from '../studio/agent/texts';
import { archiveGame, fetchCounts, fetchHome, fetchLatestComments, fetchListPage, fetchOverview, publishGame } from './gamesApi';
import { gameKeys, LIST_FRESH_MS, POLL_MS } from './keys';
import { applyGameEvent, refreshAfterMilestone } from './patch';
import { localizeRunErrors, type RunErrorWording } from './rules';
import type { GameListPage, HomeSummary, ListFilter } from './types';

/** How often the home summary and the lists poll for a socket status. */
export function listPollInterval(status: SocketStatus): number | false {
  return status === 'open' ? false : POLL_MS;
}

function useListPolling() {
  const status = useSignedInStore((s) => s.socketStatus);
  const interval = listPollInterval(status);
  return { refetchInterval: interval, refetchOnWindowFocus: interval !== false };
}

/** The studio's wording of run-failure codes; a new function when the language or the loaded texts change. */
function useRunErrorWording(): RunErrorWording {
  const t = useTexts<AgentTextKey>('studio', AGENT_TEXTS, { suspense: false });
  return useCallback((code: string) => failureCodeWording(code, t), [t]);
}

export function useHome() {
  const { user } = useAuth();
  const polling = useListPolling();
  const wording = useRunErrorWording();
  const select = useCallback(
    (home: HomeSummary): HomeSummary => {
      const games = localizeRunErrors(home.games, wording);
      const building = localizeRunErrors(home.building, wording);
      return games === home.games && building === home.building ? home : { ...home, games, building };
    },
    [wording],
  );
  return useQuery({
    queryKey: gameKeys.homeOf(user?.id ?? null),
    queryFn: fetchHome,
    enabled: !!user,
    staleTime: LIST_FRESH_MS,
    select,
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
  const wording = useRunErrorWording();
  const select = useCallback(
    (data: { pages: GameListPage[]; pageParams: unknown[] }) => {
      const pages = data.pages.map((p) => {
        const results = p.kind === 'plans' ? p.results : localizeRunErrors(p.results, wording);
        return results === p.results ? p : { ...p, results };
      });
      return pages.some((p, i) => p !== data.pages[i]) ? { ...data, pages } : data;
    },
    [wording],
  );
  return useInfiniteQuery({
    queryKey: gameKeys.list(filter, q, limit, user?.id ?? null),
    queryFn: ({ pageParam }) => fetchListPage(filter, q, pageParam, limit),
    initialPageParam: null as string | null,
    getNextPageParam: (page) => page.next,
    enabled: (options.enabled ?? true) && !!user,
    staleTime: LIST_FRESH_MS,
    placeholderData: keepPreviousData,
    select,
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

/** The latest comments nobody answered yet; never asked again once the server said 404. */
export function useLatestComments(limit: number) {
  const { user } = useAuth();
  return useQuery({
    queryKey: gameKeys.latestComments(limit, user?.id ?? null),
    queryFn: () => fetchLatestComments(limit),
    enabled: !!user,
    staleTime: LIST_FRESH_MS,
    retry: (count, error) => count < 1 && statusOf(error) !== 404,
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
