// The timeline's API calls and the newest-page prefetch the studio page starts when it
// opens a game, so the chat's first request can take an answer already on its way.
import { apiPath, seg } from '../../lib/api/apiPath';
import type { ApiClient } from '../../lib/api/client';
import type { PageRequest, TimelineChanges, TimelineClient, TimelinePage, TimelineScope } from './types';

const TIMEOUT = 20_000;
export const PREFETCH_FRESH_MS = 10_000;

function fetchPage(api: ApiClient, gameId: number, request: PageRequest, scope?: TimelineScope): Promise<TimelinePage> {
  const params: Record<string, string | number> = {};
  if (request.before) params.before = request.before;
  if (request.units !== undefined) params.units = request.units;
  if (request.page_size !== undefined) params.page_size = request.page_size;
  if (request.run) params.run = request.run;
  if (scope?.helper) params.helper = scope.helper;
  return api.get<TimelinePage>(apiPath`/games/${seg.id(gameId)}/timeline/`, { params, timeout: TIMEOUT });
}

interface Prefetch {
  answer: Promise<TimelinePage>;
  at: number;
  taken: boolean;
}

const prefetches = new Map<number, Prefetch>();

/** Asks for the newest page ahead of time; not repeated within 10 s of a prefetch or its use. */
export function prefetchNewestPage(api: ApiClient, gameId: number, now = Date.now()): void {
  const held = prefetches.get(gameId);
  if (held && now - held.at < PREFETCH_FRESH_MS) return;
  const answer = fetchPage(api, gameId, {});
  answer.catch(() => {}); // a failed prefetch surfaces when the poller takes it
  prefetches.set(gameId, { answer, at: now, taken: false });
}

/** The prefetched newest page when younger than 10 s and not yet taken. */
export function takePrefetchedPage(gameId: number, now = Date.now()): Promise<TimelinePage> | null {
  const held = prefetches.get(gameId);
  if (!held || held.taken || now - held.at >= PREFETCH_FRESH_MS) return null;
  held.taken = true;
  held.at = now;
  return held.answer;
}

export function clearTimelinePrefetch(): void {
  prefetches.clear();
}

export function httpTimelineClient(api: ApiClient, gameId: number): TimelineClient {
  return {
    page: (request, scope) => {
      const plain = !request.before && request.units === undefined && request.page_size === undefined && !request.run && !scope?.helper;
      return (plain && takePrefetchedPage(gameId)) || fetchPage(api, gameId, request, scope);
    },
    changes: (cursor) =>
      api.get<TimelineChanges>(apiPath`/games/${seg.id(gameId)}/timeline/changes/`, { params: { cursor }, timeout: TIMEOUT }),
  };
}
