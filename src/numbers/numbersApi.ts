// The numbers' requests and their caches. Every key starts with the signed-in root so
// signing out drops them; the overview shares the games' key family (one home for it).
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useAuth } from '../auth/AuthProvider';
import { api, apiPath, seg } from '../lib/api';
import type { DayRow, Period } from './rules';

const ROOT = ['signed-in', 'numbers'] as const;

export const numbersKeys = {
  game: (id: number, period: Period) => [...ROOT, 'game', id, period] as const,
  account: (period: Period) => [...ROOT, 'account', period] as const,
  answers: (id: number) => [...ROOT, 'answers', id] as const,
  insights: (id: number) => ['game-insights', id] as const,
};

export interface Metric {
  value?: number | null;
  previous?: number | null;
  typical?: string | null;
  at?: string | null;
}

export interface Headline {
  players?: Metric;
  play_seconds?: Metric;
  seconds_per_player?: Metric;
  came_back?: Metric;
  engaged_players?: Metric;
  peak_concurrent?: Metric & { game_id?: number };
  favorites?: Metric;
  playing_now?: number;
}

export interface GameNumbers {
  headline?: Headline;
  players_total?: number;
  thresholds?: unknown;
  daily?: DayRow[];
  retention?: Record<string, unknown>;
  sessions?: { count?: number };
  sources?: { key: string; label?: string; players?: number }[];
  health?: Record<string, unknown>;
}

export interface AccountGame {
  game: { id: number; name?: string; players_total?: number };
  players?: number;
  play_seconds?: number;
  came_back?: number;
  favorites?: number;
  pinned?: boolean;
  sparkline?: number[];
}

export interface AccountNumbers {
  headline?: Headline;
  games?: AccountGame[];
  daily_by_game?: { day: string; games?: Record<string, number> }[];
}

const MINUTE = 60_000;

export function useGameNumbers(gameId: number, period: Period) {
  return useQuery({
    queryKey: numbersKeys.game(gameId, period),
    queryFn: () => api.get<GameNumbers>(apiPath`/games/${seg.id(gameId)}/numbers/`, { params: { period } }),
    placeholderData: keepPreviousData,
    staleTime: MINUTE,
    retry: 1,
  });
}

export function useAccountNumbers(period: Period) {
  const { user } = useAuth();
  return useQuery({
    queryKey: numbersKeys.account(period),
    queryFn: () => api.get<AccountNumbers>('/me/numbers/', { params: { period } }),
    enabled: !!user,
    placeholderData: keepPreviousData,
    staleTime: MINUTE,
    retry: 1,
  });
}

export type AskAvailability = 'hidden' | 'closed' | 'open';

/** Whether Ask shows: a 404 hides it, can_ask opens it. */
export function useAskAvailability(gameId: number): AskAvailability {
  const q = useQuery({
    queryKey: numbersKeys.insights(gameId),
    queryFn: () => api.get<{ can_ask?: boolean }>(apiPath`/games/${seg.id(gameId)}/insights/`),
    refetchOnWindowFocus: false,
    retry: false,
  });
  if (q.isError || !q.data) return 'hidden';
  return q.data.can_ask ? 'open' : 'closed';
}
