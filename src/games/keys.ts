// Query keys of the user's own games. Everything sits under one root so a single
// invalidation reaches every cached view.
import type { ListFilter } from './types';

const ROOT = ['signed-in', 'games'] as const;

export const gameKeys = {
  all: ROOT,
  home: [...ROOT, 'home'] as const,
  homeOf: (userId: number | null) => [...ROOT, 'home', userId] as const,
  counts: [...ROOT, 'counts'] as const,
  countsOf: (userId: number | null) => [...ROOT, 'counts', userId] as const,
  lists: [...ROOT, 'list'] as const,
  list: (filter: ListFilter, q: string, limit: number, userId: number | null) => [...ROOT, 'list', filter, q, limit, userId] as const,
  overviews: [...ROOT, 'overview'] as const,
  overview: (gameId: number) => [...ROOT, 'overview', gameId] as const,
  overviewOf: (gameId: number, userId: number | null) => [...ROOT, 'overview', gameId, userId] as const,
  latestComments: (limit: number, userId: number | null) => [...ROOT, 'comments', limit, userId] as const,
};

/** Fresh time of the home summary and the lists. */
export const LIST_FRESH_MS = 20_000;
export const POLL_MS = 60_000;
