// The first and last activity entries of runs the fallback chat shows folded: asked in
// one call for every run drawn in the same moment, instead of reading each run's pages.
// Kept for the page's life for the 64 most recently read runs; a failed call is not kept.
import { useEffect, useSyncExternalStore } from 'react';
import type { ApiClient } from '../../lib/api/client';
import { apiPath, seg } from '../../lib/api/apiPath';
import type { ActivityEntry } from '../agent/types';
import { BoundedStore } from './boundedStore';

export interface Bookends {
  first: ActivityEntry | null;
  last: ActivityEntry | null;
}
export type FetchBookends = (sessionIds: string[]) => Promise<Record<string, Bookends>>;

const KEPT_SESSIONS = 64;
/** Runs per call: keeps the query short. */
export const BOOKENDS_BATCH = 50;

const entryOf = (v: unknown): ActivityEntry | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as ActivityEntry) : null);

/** The answer's runs, whether the server lists them or keys them by session id. */
export function readBookends(answer: unknown): Record<string, Bookends> {
  const sessions = (answer as { sessions?: unknown } | null)?.sessions;
  const out: Record<string, Bookends> = Object.create(null);
  const take = (id: unknown, v: unknown) => {
    if (typeof id !== 'string' || !id || !v || typeof v !== 'object') return;
    const r = v as { first?: unknown; last?: unknown };
    out[id] = { first: entryOf(r.first), last: entryOf(r.last) };
  };
  if (Array.isArray(sessions)) for (const s of sessions) take((s as { session_id?: unknown })?.session_id, s);
  else if (sessions && typeof sessions === 'object') for (const [id, v] of Object.entries(sessions)) take(id, v);
  return out;
}

export const httpBookends =
  (api: ApiClient, gameId: number): FetchBookends =>
  async (ids) =>
    readBookends(await api.get(apiPath`/games/${seg.id(gameId)}/activity/bookends/`, { params: { session_ids: ids.join(',') } }));

const NONE: Bookends = { first: null, last: null };

/**
 * One game's bookends: sessions asked in the same task go in one call (batches of
 * `BOOKENDS_BATCH`); a run the answer leaves out is kept as having none.
 */
export class BookendsBook {
  private store = new BoundedStore<Bookends>(KEPT_SESSIONS);
  private asking = new Set<string>();
  private queued = new Set<string>();
  private listeners = new Set<() => void>();
  private flushing: Promise<void> | null = null;

  constructor(private readonly fetch: FetchBookends) {}

  get = (session: string): Bookends | undefined => this.store.get(session);

  subscribe = (fn: () => void) => {
    this.listeners.add(fn);
    return () => void this.listeners.delete(fn);
  };

  /** Asks for a run's bookends unless they are held or on their way; resolves once the call settled. */
  request(session: string): Promise<void> {
    if (this.store.get(session) !== undefined || this.asking.has(session)) return this.flushing ?? Promise.resolve();
    this.queued.add(session);
    this.flushing ??= Promise.resolve().then(() => this.flush());
    return this.flushing;
  }

  private async flush() {
    const ids = [...this.queued];
    this.queued.clear();
    this.flushing = null;
    ids.forEach((id) => this.asking.add(id));
    const calls: Promise<void>[] = [];
    for (let i = 0; i < ids.length; i += BOOKENDS_BATCH) {
      const batch = ids.slice(i, i + BOOKENDS_BATCH);
      calls.push(
        this.fetch(batch)
          .then(
            (found) => batch.forEach((id) => this.store.set(id, found[id] ?? NONE)),
            () => {},
          )
          .finally(() => batch.forEach((id) => this.asking.delete(id))),
      );
    }
    await Promise.all(calls);
    this.listeners.forEach((fn) => fn());
  }
}

const books = new Map<string, BookendsBook>();
const NO_BOOK = { get: () => undefined, subscribe: () => () => {} };

/** A folded run's bookends, asked while `wanted`; undefined until they arrive. */
export function useBookends(api: ApiClient, gameId: number | null, session: string | null, wanted: boolean): Bookends | undefined {
  const bookKey = gameId === null ? null : `${gameId}`;
  let book: BookendsBook | undefined;
  if (bookKey !== null) {
    book = books.get(bookKey);
    if (!book) books.set(bookKey, (book = new BookendsBook(httpBookends(api, gameId!))));
  }
  const source = book ?? NO_BOOK;
  const held = useSyncExternalStore(source.subscribe, () => (session ? source.get(session) : undefined));
  useEffect(() => {
    if (wanted && session && book) void book.request(session);
  }, [wanted, session, book]);
  return held;
}
