// Scroll positions per history entry: going back to a long list lands where the user
// left it, even while its rows are still loading, unless the user scrolls first.
import { useEffect, useLayoutEffect, useRef } from 'react';
import { useLocation, useNavigationType } from 'react-router-dom';
import { sessionStore, StorageKey, type SafeStorage } from '../lib/storage';

export const MAX_POSITIONS = 100;
export const RESTORE_MS = 2500;

/** The table of offsets, keyed by the history entry's key and the path joined by a blank. */
export class ScrollPositions {
  private readonly table = new Map<string, number>();

  constructor(private readonly store: SafeStorage = sessionStore) {
    const held = store.getJson<unknown>(StorageKey.scrollPositions);
    if (held && typeof held === 'object' && !Array.isArray(held)) {
      for (const [key, value] of Object.entries(held)) {
        if (typeof value === 'number' && Number.isFinite(value) && value >= 0) this.table.set(key, value);
      }
    }
  }

  static key(entryKey: string, path: string): string {
    return `${entryKey} ${path}`;
  }

  save(entryKey: string, path: string, offset: number): void {
    const key = ScrollPositions.key(entryKey, path);
    // Re-adding moves the entry to the newest end, so the oldest are the ones let go.
    this.table.delete(key);
    this.table.set(key, Math.max(0, Math.round(offset)));
  }

  get(entryKey: string, path: string): number | undefined {
    return this.table.get(ScrollPositions.key(entryKey, path));
  }

  /** Writes the 100 most recently added entries to session storage. */
  write(): void {
    const entries = [...this.table.entries()].slice(-MAX_POSITIONS);
    this.store.setJson(StorageKey.scrollPositions, Object.fromEntries(entries));
  }
}

export interface RestoreEnv {
  scrollTo: (y: number) => void;
  /** The largest offset the page can scroll to now. */
  maxScroll: () => number;
  frame: (fn: () => void) => number;
  cancelFrame: (id: number) => void;
  now: () => number;
  target: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
}

const USER_INPUT = ['wheel', 'touchstart', 'pointerdown', 'keydown'] as const;

/**
 * Scrolls to the offset on every frame for 2.5 s (the content may still grow), and stops
 * as soon as the user takes over. Returns a cancel function.
 */
export function restoreScroll(offset: number, env: RestoreEnv): () => void {
  const started = env.now();
  let id = 0;
  let done = false;
  const stop = () => {
    if (done) return;
    done = true;
    env.cancelFrame(id);
    for (const type of USER_INPUT) env.target.removeEventListener(type, stop, true);
  };
  const step = () => {
    if (done) return;
    env.scrollTo(Math.min(offset, Math.max(0, env.maxScroll())));
    if (env.now() - started >= RESTORE_MS) stop();
    else id = env.frame(step);
  };
  for (const type of USER_INPUT) env.target.addEventListener(type, stop, { capture: true, passive: true });
  step();
  return stop;
}

const browserRestoreEnv = (): RestoreEnv => ({
  scrollTo: (y) => window.scrollTo(0, y),
  maxScroll: () => document.documentElement.scrollHeight - window.innerHeight,
  frame: (fn) => requestAnimationFrame(fn),
  cancelFrame: (id) => cancelAnimationFrame(id),
  now: () => performance.now(),
  target: window,
});

function scrollToHash(hash: string): boolean {
  if (!hash || hash === '#') return false;
  let id = hash.slice(1);
  try {
    id = decodeURIComponent(id);
  } catch {
    // a malformed escape names no element
  }
  const element = document.getElementById(id);
  element?.scrollIntoView();
  return element !== null;
}

function firstLoadRestores(): boolean {
  const entry = performance.getEntriesByType?.('navigation')[0] as PerformanceNavigationTiming | undefined;
  return entry?.type === 'reload' || entry?.type === 'back_forward';
}

function entryKeyOf(state: unknown): string {
  const key = state && typeof state === 'object' ? (state as { key?: unknown }).key : undefined;
  return typeof key === 'string' && key ? key : 'default';
}

/** Mounted once under the router. */
export function useScrollRestoration(): void {
  const location = useLocation();
  const navigationType = useNavigationType();
  const positions = useRef<ScrollPositions | null>(null);
  positions.current ??= new ScrollPositions();
  const current = useRef({ key: location.key, path: location.pathname });
  const first = useRef(true);

  useEffect(() => {
    const table = positions.current!;
    const saveCurrent = () => table.save(current.current.key, current.current.path, window.scrollY);
    const previous = history.scrollRestoration;
    history.scrollRestoration = 'manual';
    // Saved before the router moves to the new entry: afterwards the offset belongs to the page just left.
    const push = history.pushState;
    const replace = history.replaceState;
    history.pushState = function (...args: Parameters<History['pushState']>) {
      saveCurrent();
      return push.apply(this, args);
    };
    history.replaceState = function (...args: Parameters<History['replaceState']>) {
      saveCurrent();
      return replace.apply(this, args);
    };
    const onPageHide = () => {
      saveCurrent();
      table.write();
    };
    window.addEventListener('popstate', saveCurrent, true);
    window.addEventListener('pagehide', onPageHide);
    return () => {
      history.scrollRestoration = previous;
      history.pushState = push;
      history.replaceState = replace;
      window.removeEventListener('popstate', saveCurrent, true);
      window.removeEventListener('pagehide', onPageHide);
    };
  }, []);

  useLayoutEffect(() => {
    const table = positions.current!;
    const before = current.current;
    const key = location.key || entryKeyOf(history.state);
    current.current = { key, path: location.pathname };
    if (first.current) {
      first.current = false;
      const saved = table.get(key, location.pathname);
      if (firstLoadRestores() && saved !== undefined && saved > 0) return restoreScroll(saved, browserRestoreEnv());
      return;
    }
    table.write();
    if (navigationType === 'POP') {
      return restoreScroll(table.get(key, location.pathname) ?? 0, browserRestoreEnv());
    }
    if (before.path === location.pathname) {
      scrollToHash(location.hash);
      return;
    }
    if (!scrollToHash(location.hash)) window.scrollTo(0, 0);
  }, [location.key, location.pathname, location.hash, navigationType]);
}
