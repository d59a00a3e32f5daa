// Ties a game's timeline store and poller to React: one store per game and helper scope
// (kept while the page lives), one poller per scope while any hook for it is mounted.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { useAuth } from '../../auth/AuthProvider';
import { statusOf } from '../../lib/api/errors';
import { reportApiMessage } from '../../lib/api/reporting';
import { httpTimelineClient } from './client';
import { TimelinePoller, type OlderRequest } from './poller';
import { TimelineStore } from './store';
import type { TimelineClient, TimelineScope, TimelineSnapshot } from './types';

interface Entry {
  store: TimelineStore;
  poller: TimelinePoller | null;
  mounts: number;
  busy: Set<symbol>;
  failed: boolean;
  failedListeners: Set<() => void>;
}

const entries = new Map<string, Entry>();
const keyOf = (gameId: number, scope?: TimelineScope) => `${gameId}:${scope?.helper ?? ''}`;

function entryFor(key: string): Entry {
  let entry = entries.get(key);
  if (!entry) {
    entry = { store: new TimelineStore(), poller: null, mounts: 0, busy: new Set(), failed: false, failedListeners: new Set() };
    entries.set(key, entry);
  }
  return entry;
}

function setFailed(entry: Entry, failed: boolean) {
  if (entry.failed === failed) return;
  entry.failed = failed;
  for (const l of [...entry.failedListeners]) l();
}

/** Reports a failed timeline request as a warning; a signed-out 401 is not a fault. */
export function reportTimelineFailure(error: unknown, gameId: number, helper: string | null | undefined): void {
  if (statusOf(error) === 401) return;
  const status = statusOf(error);
  reportApiMessage(`Chat timeline request failed${status ? ` (${status})` : ''}`, {
    level: 'warning',
    tags: { area: 'chat-timeline', game: String(gameId), helper: helper ?? '' },
    fingerprint: ['chat-timeline', String(status ?? 'network')],
  });
}

function visibility(listener: () => void) {
  const on = () => document.visibilityState === 'visible' && listener();
  document.addEventListener('visibilitychange', on);
  return () => document.removeEventListener('visibilitychange', on);
}

export interface UseTimelineArgs {
  gameId: number;
  scope?: TimelineScope;
  client?: TimelineClient;
  busy?: boolean;
}

export interface UseTimelineResult {
  store: TimelineStore;
  snapshot: TimelineSnapshot;
  loadOlder(request?: OlderRequest): Promise<boolean>;
  poke(): void;
  reload(): void;
  /** The first page failed and nothing is loaded. */
  failed: boolean;
}

export function useTimeline({ gameId, scope, client, busy = false }: UseTimelineArgs): UseTimelineResult {
  const { api } = useAuth();
  const helper = scope?.helper ?? null;
  const key = keyOf(gameId, scope);
  const entry = useMemo(() => entryFor(key), [key]);
  const snapshot = useSyncExternalStore(entry.store.subscribe, entry.store.getSnapshot, entry.store.getSnapshot);
  const [failed, setFailedState] = useState(entry.failed);
  const [token] = useState(() => Symbol('timeline-hook'));
  // The poller is made once per scope; a new client object on a later render does not restart it.
  const source = useRef({ api, client });
  source.current = { api, client };

  useEffect(() => {
    const sync = () => setFailedState(entry.failed);
    entry.failedListeners.add(sync);
    sync();
    return () => void entry.failedListeners.delete(sync);
  }, [entry]);

  useEffect(() => {
    if (snapshot.loaded) setFailed(entry, false);
  }, [entry, snapshot.loaded]);

  useEffect(() => {
    entry.mounts++;
    if (!entry.poller) {
      entry.poller = new TimelinePoller({
        store: entry.store,
        client: source.current.client ?? httpTimelineClient(source.current.api, gameId),
        scope: helper ? { helper } : undefined,
        busy: () => entry.busy.size > 0,
        isHidden: () => document.visibilityState === 'hidden',
        onVisible: visibility,
        onFailure: (error, beforeLoad) => {
          reportTimelineFailure(error, gameId, helper);
          if (beforeLoad) setFailed(entry, true);
        },
      });
      entry.poller.start();
    }
    return () => {
      entry.busy.delete(token);
      if (--entry.mounts === 0) {
        entry.poller?.stop();
        entry.poller = null;
      }
    };
  }, [entry, gameId, helper, token]);

  useEffect(() => {
    if (!busy) {
      entry.busy.delete(token);
      return;
    }
    entry.busy.add(token);
    entry.poller?.poke();
  }, [entry, busy, token]);

  const loadOlder = useCallback((request?: OlderRequest) => entry.poller?.loadOlder(request) ?? Promise.resolve(false), [entry]);
  const poke = useCallback(() => entry.poller?.poke(), [entry]);
  const reload = useCallback(() => entry.poller?.reload(), [entry]);
  return { store: entry.store, snapshot, loadOlder, poke, reload, failed: failed && !snapshot.loaded };
}

/** Forgets every held timeline (sign-out); running pollers stop. */
export function clearTimelineStores(): void {
  for (const entry of entries.values()) entry.poller?.stop();
  entries.clear();
}
