// A run's activity for the fallback chat: what its generation message carries, merged
// with the older pages the server keeps. Pages are followed by themselves (at most 20 a
// run) and kept for the page's life for the 64 most recently read runs. A truncated card
// can later be replaced by a newer window of its log; what it held before is kept, and
// the stretch between that and the new window is read too, so the feed shows no hole.
import { useEffect, useMemo, useSyncExternalStore } from 'react';
import type { ApiClient } from '../../lib/api/client';
import { apiPath, seg } from '../../lib/api/apiPath';
import { mergeActivity } from '../agent/activity';
import type { ActivityEntry } from '../agent/types';
import { BoundedStore } from './boundedStore';

export const ACTIVITY_PAGE_SIZE = 100;
export const MAX_FOLLOWED_PAGES = 20;
const KEPT_SESSIONS = 64;

export interface ActivityPageQuery {
  session_id: string;
  page_size: number;
  before_seq?: number;
  agent_id?: string;
}
export interface ActivityPage {
  entries: ActivityEntry[];
  has_more: boolean;
}
export type FetchActivityPage = (query: ActivityPageQuery) => Promise<ActivityPage>;

const seqOf = (e: ActivityEntry) => (typeof e.seq === 'number' && e.seq > 0 ? e.seq : null);

/** The lowest sequence number held, or null when nothing held has one. */
export function oldestSeq(entries: readonly ActivityEntry[]): number | null {
  let low: number | null = null;
  for (const e of entries) {
    const s = seqOf(e);
    if (s !== null && (low === null || s < low)) low = s;
  }
  return low;
}

/** The highest sequence number held, or null when nothing held has one. */
export function newestSeq(entries: readonly ActivityEntry[]): number | null {
  let high: number | null = null;
  for (const e of entries) {
    const s = seqOf(e);
    if (s !== null && (high === null || s > high)) high = s;
  }
  return high;
}

/**
 * The entries older than `held`, page after page while the server has more, at most
 * `MAX_FOLLOWED_PAGES`. A page that brings nothing older ends the walk (a server that
 * keeps saying "more" cannot hold it in a loop), and so does one that reaches `floor`
 * (the newest entry already known below: the walk only fills the stretch above it).
 */
export async function olderActivity(
  fetchPage: FetchActivityPage,
  sessionId: string,
  held: readonly ActivityEntry[],
  agentId?: string,
  floor: number | null = null,
): Promise<ActivityEntry[]> {
  let before = oldestSeq(held);
  let out: ActivityEntry[] = [];
  for (let page = 0; page < MAX_FOLLOWED_PAGES; page++) {
    const answer = await fetchPage({
      session_id: sessionId,
      page_size: ACTIVITY_PAGE_SIZE,
      ...(before !== null ? { before_seq: before } : {}),
      ...(agentId ? { agent_id: agentId } : {}),
    });
    const entries = Array.isArray(answer?.entries) ? answer.entries.filter((e) => e && typeof e === 'object') : [];
    out = mergeActivity(out, entries);
    const next = oldestSeq(entries);
    if (!answer?.has_more || next === null || (before !== null && next >= before) || (floor !== null && next <= floor)) break;
    before = next;
  }
  return out;
}

/** The newest entry known below a log whose window starts above it, or null when none is missing. */
export function missingBelow(known: readonly ActivityEntry[], log: readonly ActivityEntry[]): number | null {
  const top = newestSeq(known);
  const start = oldestSeq(log);
  return top !== null && start !== null && start > top + 1 ? top : null;
}

export const httpActivityPage =
  (api: ApiClient, gameId: number): FetchActivityPage =>
  async (query) =>
    (await api.get<ActivityPage>(apiPath`/games/${seg.id(gameId)}/activity/`, { params: query })) ?? { entries: [], has_more: false };

// What is known of each run besides its card's current log (older pages and the card's
// earlier windows), by game and session; the store forgets the least recently read.
const pages = new BoundedStore<ActivityEntry[]>(KEPT_SESSIONS);
const loading = new Map<string, Promise<void>>();
// A stretch whose read failed, by run: the next window asks for it again.
const unreadStretch = new Map<string, number>();
const listeners = new Set<() => void>();
const NONE: ActivityEntry[] = [];

function subscribe(fn: () => void) {
  listeners.add(fn);
  return () => void listeners.delete(fn);
}
const notify = () => listeners.forEach((fn) => fn());

/**
 * Reads a run's older pages once; every drawing of that run then shares them. A failed
 * read is not kept, so a later drawing asks again rather than showing "nothing older".
 */
export function loadOlderActivity(key: string, run: () => Promise<ActivityEntry[]>): Promise<void> {
  if (pages.get(key) !== undefined) return Promise.resolve();
  const pending = loading.get(key);
  if (pending) return pending;
  const job = run()
    .then(
      (entries) => pages.set(key, mergeActivity(pages.get(key) ?? [], entries)),
      () => {},
    )
    .finally(() => {
      loading.delete(key);
      notify();
    });
  loading.set(key, job);
  return job;
}

/**
 * A new window of a run's log, once its first read is done: the window is kept (a later
 * window may replace it), and when it starts above everything known, the stretch
 * between is read. A failed read of that stretch is asked again by the next window.
 */
function absorbWindow(key: string, log: readonly ActivityEntry[], fetchStretch: (floor: number) => Promise<ActivityEntry[]>): void {
  const known = pages.get(key);
  if (known === undefined) return;
  const gaps = [missingBelow(known, log), unreadStretch.get(key) ?? null].filter((f): f is number => f !== null);
  pages.set(key, mergeActivity(known, log));
  notify();
  if (gaps.length === 0) return;
  const floor = Math.min(...gaps);
  unreadStretch.delete(key);
  // What was merged meanwhile stays; only the stretch is remembered for another try.
  void fetchStretch(floor).then(
    (found) => {
      pages.set(key, mergeActivity(pages.get(key) ?? [], found));
      notify();
    },
    () => unreadStretch.set(key, Math.min(floor, unreadStretch.get(key) ?? floor)),
  );
}

/** The run's activity: its message's entries with what is known of it merged in. */
export function useRunActivity(gameId: number | null, sessionId: string | null, log: readonly ActivityEntry[]): ActivityEntry[] {
  const key = `${gameId}:${sessionId ?? ''}`;
  const older = useSyncExternalStore(subscribe, () => pages.get(key) ?? NONE);
  return useMemo(() => (older.length ? mergeActivity(older, log) : (log as ActivityEntry[])), [older, log]);
}

/** Reads the run's older pages while `enabled` (a run shown folded needs none yet). */
export function useActivityPages(
  api: ApiClient,
  gameId: number | null,
  sessionId: string | null,
  log: readonly ActivityEntry[],
  enabled = true,
): void {
  const key = `${gameId}:${sessionId ?? ''}`;
  useEffect(() => {
    if (!enabled || !sessionId || gameId === null) return;
    const fetchPage = httpActivityPage(api, gameId);
    const first = loadOlderActivity(key, () => olderActivity(fetchPage, sessionId, log));
    void first.then(() => absorbWindow(key, log, (floor) => olderActivity(fetchPage, sessionId, log, undefined, floor)));
    // A new window of the log is checked against what is known; the key starts afresh.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, log, enabled]);
}
