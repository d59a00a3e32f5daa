// The one pending navigation of the page: what it is waiting for (page modules, critical
// queries), so the progress bar shows only while something the new page needs is loading.
import type { QueryClient } from '@tanstack/react-query';
import { observeChunkLoads } from '../../lib/chunkReload';

export const COUNT_WINDOW_MS = 8000;

export interface NavState {
  pendingTo: string | null;
  startedAt: number;
  navToken: number;
  chunkLoads: number;
  criticalFetches: number;
}

let state: NavState = { pendingTo: null, startedAt: 0, navToken: 0, chunkLoads: 0, criticalFetches: 0 };
const listeners = new Set<() => void>();
const emit = (next: Partial<NavState>) => {
  state = { ...state, ...next };
  listeners.forEach((fn) => fn());
};

export const navState = () => state;
export const subscribeNav = (fn: () => void) => {
  listeners.add(fn);
  return () => listeners.delete(fn);
};
export const isBusy = (s: NavState = state) => s.pendingTo !== null || s.chunkLoads > 0 || s.criticalFetches > 0;

const counting = (now = performance.now()) => state.startedAt > 0 && now - state.startedAt <= COUNT_WINDOW_MS;

export function startNavigation(to: string, now = performance.now()): void {
  emit({ pendingTo: to, startedAt: now, navToken: state.navToken + 1 });
}

export function commitNavigation(path: string): void {
  if (state.pendingTo !== null && state.pendingTo.split(/[?#]/)[0] === path) emit({ pendingTo: null });
}

/** A page module loading for the navigation under way (only within 8 s of its start). */
export function countChunk(load: Promise<unknown>): void {
  if (!counting()) return;
  const token = state.navToken;
  emit({ chunkLoads: state.chunkLoads + 1 });
  const done = () => {
    if (token === state.navToken || state.chunkLoads > 0) emit({ chunkLoads: Math.max(0, state.chunkLoads - 1) });
  };
  load.then(done, done);
}

/** Past the counting window the critical count may only fall: a late query never holds the bar. */
export function setCriticalFetches(n: number, now = performance.now()): void {
  const next = counting(now) ? n : Math.min(n, state.criticalFetches);
  if (next !== state.criticalFetches) emit({ criticalFetches: next });
}

/** Queries without data, fetching, marked `navCritical` and watched by a page. */
export function criticalCount(client: QueryClient): number {
  return client
    .getQueryCache()
    .getAll()
    .filter(
      (q) => q.meta?.navCritical === true && q.getObserversCount() > 0 && q.state.fetchStatus === 'fetching' && q.state.data === undefined,
    ).length;
}

let installed = false;
/** Counts page modules and critical queries from now on. */
export function installNavCounting(client: QueryClient): () => void {
  if (!installed) observeChunkLoads(countChunk);
  installed = true;
  const recount = () => setCriticalFetches(criticalCount(client));
  const stop = client.getQueryCache().subscribe(recount);
  const stopNav = subscribeNav(() => {
    const n = criticalCount(client);
    if (n !== state.criticalFetches && counting()) setCriticalFetches(n);
  });
  return () => {
    stop();
    stopNav();
  };
}

/** For tests: back to no navigation. */
export function resetNav(): void {
  state = { pendingTo: null, startedAt: 0, navToken: 0, chunkLoads: 0, criticalFetches: 0 };
}
