// A page module that fails to load usually means a new deployment replaced the old
// files. The page reloads once to pick up the new entry; a second failure within 10 s
// shows the chunk error text instead of reloading in a loop.
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import { sessionStore, StorageKey, type SafeStorage } from './storage';

const CHUNK_MESSAGES = [
  'dynamically imported module',
  'importing a module script failed',
  'is not a valid javascript mime type',
  'error loading dynamically imported module',
  'resolved without a default export',
  'importing binding name',
  'does not provide an export named',
  "doesn't provide an export named",
  'import not found',
];

export function isChunkLoadError(error: unknown): boolean {
  const e = error as { name?: unknown; message?: unknown } | null;
  if (!e) return false;
  if (typeof e.name === 'string' && e.name.toLowerCase() === 'chunkloaderror') return true;
  const message = typeof e.message === 'string' ? e.message.toLowerCase() : '';
  if (CHUNK_MESSAGES.some((m) => message.includes(m))) return true;
  return message.includes('lazy') && message.includes('resolve');
}

export const RELOAD_GAP_MS = 10000;

export interface ReloadDeps {
  storage?: SafeStorage;
  now?: () => number;
  replace?: (url: string) => void;
  reload?: () => void;
  href?: () => string;
}

let lastForcedReload = 0;
let blockers = 0;

/** Held while a forced reload would lose work (a running game). */
export function holdReloadBlocker(): () => void {
  blockers++;
  let released = false;
  return () => {
    if (!released) {
      released = true;
      blockers--;
    }
  };
}

export function resetChunkReloadStateForTests(): void {
  lastForcedReload = 0;
  blockers = 0;
}

export function forcedReloadAllowed({ storage = sessionStore, now = Date.now }: ReloadDeps = {}): boolean {
  if (blockers > 0) return false;
  const stored = Number(storage.get(StorageKey.chunkReloadAt) ?? 0) || 0;
  const last = Math.max(stored, lastForcedReload);
  return now() - last >= RELOAD_GAP_MS;
}

/** Reloads with a cache-busting "__cb" key; the time check is the caller's. */
export function forceReload(deps: ReloadDeps = {}): void {
  const now = (deps.now ?? Date.now)();
  lastForcedReload = now;
  (deps.storage ?? sessionStore).set(StorageKey.chunkReloadAt, String(now));
  try {
    const url = new URL((deps.href ?? (() => window.location.href))());
    url.searchParams.set('__cb', now.toString(36));
    (deps.replace ?? ((u) => window.location.replace(u)))(url.toString());
  } catch {
    (deps.reload ?? (() => window.location.reload()))();
  }
}

export interface LazyPage<P> extends LazyExoticComponent<ComponentType<P>> {
  preload(): Promise<unknown>;
}

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export async function importWithRetry<T>(
  load: () => Promise<{ default?: T }>,
  { retries = 2, gapMs = 400, deps = {} as ReloadDeps } = {},
): Promise<{ default: T }> {
  let lastError: unknown;
  for (let attempt = 0; attempt <= retries; attempt++) {
    if (attempt > 0) await wait(gapMs);
    try {
      const module = await load();
      if (!module || module.default === undefined) throw new Error('dynamic import resolved without a default export');
      return module as { default: T };
    } catch (error) {
      lastError = error;
    }
  }
  if (isChunkLoadError(lastError) && forcedReloadAllowed(deps)) {
    forceReload(deps);
    return new Promise(() => {});
  }
  throw lastError;
}

type ChunkObserver = (load: Promise<unknown>) => void;
let chunkObserver: ChunkObserver = () => undefined;

/** The app counts page modules still loading while a navigation waits on them. */
export function observeChunkLoads(observer: ChunkObserver): void {
  chunkObserver = observer;
}

export function lazyPage<P = object>(load: () => Promise<{ default?: ComponentType<P> }>): LazyPage<P> {
  let pending: Promise<{ default: ComponentType<P> }> | null = null;
  let loaded: { default: ComponentType<P> } | null = null;
  const get = () => {
    if (!pending) {
      pending = importWithRetry(load).then(
        (module) => (loaded = module),
        (error) => {
          pending = null;
          throw error;
        },
      );
      chunkObserver(pending);
    }
    return pending;
  };
  // A module the boot preload already has is handed over synchronously: React then
  // renders the page in the same pass instead of committing the spinner and holding
  // the page back for its fallback throttle.
  const component = lazy(() => (loaded ? settled(loaded) : get())) as LazyPage<P>;
  component.preload = () => get().catch(() => undefined);
  return component;
}

/** Calls back at once, where a promise would call back on a later turn (React's lazy
 *  only ever calls `then`). */
function settled<T>(value: T): Promise<T> {
  return { then: (resolve: (v: T) => unknown) => void resolve(value) } as unknown as Promise<T>;
}
