// Small hooks the kit's pieces and pages share: page visibility, polling that rests while
// the page is hidden, a value held over gaps, a dismissed flag, and the scroll parent.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore, type RefObject } from 'react';
import { localStore, type SafeStorage } from '../../lib/storage';
import { trapTab } from './overlay/overlayStack';

const hidden = () => typeof document !== 'undefined' && document.visibilityState === 'hidden';

function subscribeVisibility(notify: () => void): () => void {
  document.addEventListener('visibilitychange', notify);
  return () => document.removeEventListener('visibilitychange', notify);
}

/** True unless the document is hidden, followed on every visibility change. */
export function usePageVisible(): boolean {
  return useSyncExternalStore(
    subscribeVisibility,
    () => !hidden(),
    () => true,
  );
}

export interface PollDeps {
  doc?: Pick<Document, 'visibilityState' | 'addEventListener' | 'removeEventListener'>;
  setInterval?: (fn: () => void, ms: number) => unknown;
  clearInterval?: (id: unknown) => void;
}

/**
 * Calls `run` every interval while the page is visible. Ticks that fall while it is
 * hidden are skipped; one call catches up as soon as the page shows again, never one
 * per skipped tick. Returns the stop function.
 */
export function visiblePoll(run: () => void, intervalMs: number, options: { immediate?: boolean } & PollDeps = {}): () => void {
  const doc = options.doc ?? document;
  const every = options.setInterval ?? ((fn: () => void, ms: number) => setInterval(fn, ms));
  const clear = options.clearInterval ?? ((id: unknown) => clearInterval(id as ReturnType<typeof setInterval>));
  const isHidden = () => doc.visibilityState === 'hidden';
  let owed = false;
  const tick = () => {
    if (isHidden()) owed = true;
    else run();
  };
  const onVisibility = () => {
    if (!isHidden() && owed) {
      owed = false;
      run();
    }
  };
  if (options.immediate) tick();
  const id = every(tick, intervalMs);
  doc.addEventListener('visibilitychange', onVisibility);
  return () => {
    clear(id);
    doc.removeEventListener('visibilitychange', onVisibility);
  };
}

/** The value, or while it is null or undefined the last value that was not. */
export function useHeldValue<T>(value: T | null | undefined): T | null | undefined {
  const held = useRef(value);
  if (value !== null && value !== undefined) held.current = value;
  return value ?? held.current;
}

/** [dismissed, dismiss]: a flag stored as "1"; storage failures are ignored. */
export function useDismissedFlag(key: string, store: SafeStorage = localStore): [boolean, () => void] {
  const [dismissed, setDismissed] = useState(() => store.get(key) === '1');
  const dismiss = useCallback(() => {
    setDismissed(true);
    store.set(key, '1');
  }, [key, store]);
  return [dismissed, dismiss];
}

const SCROLLING = /^(auto|scroll|overlay)$/;

/** The nearest ancestor below the body that scrolls vertically, else null. */
export function scrollParent(element: Element | null): HTMLElement | null {
  let node = element?.parentElement ?? null;
  while (node && node !== document.body && node !== document.documentElement) {
    if (SCROLLING.test(getComputedStyle(node).overflowY)) return node;
    node = node.parentElement;
  }
  return null;
}

/** Keeps Tab and Shift+Tab inside the element while enabled. */
export function useFocusTrap(ref: RefObject<HTMLElement | null>, enabled: boolean): void {
  useEffect(() => {
    const panel = ref.current;
    if (!enabled || !panel) return;
    const onKey = (event: KeyboardEvent) => trapTab(event, panel);
    panel.addEventListener('keydown', onKey);
    return () => panel.removeEventListener('keydown', onKey);
  }, [ref, enabled]);
}
