// Machinery shared by every overlay of the page: one stack that decides which overlay
// Escape closes, one counted scroll lock, focus entry and return, the Tab trap, the
// phone breakpoint and the portal target that follows fullscreen.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type RefObject } from 'react';

// ---- stack ---------------------------------------------------------------------------

let counter = 0;
const stack: string[] = [];

export type OverlayKind = 'modal' | 'drawer' | 'overlay';

export function nextOverlayId(kind: OverlayKind): string {
  counter += 1;
  return `${kind}-${counter}`;
}

export function pushOverlay(id: string): void {
  stack.push(id);
}

/** Removes the last occurrence of the id. */
export function removeOverlay(id: string): void {
  const at = stack.lastIndexOf(id);
  if (at >= 0) stack.splice(at, 1);
}

export function isTopOverlay(id: string): boolean {
  return stack.length > 0 && stack[stack.length - 1] === id;
}

export function overlayStackSnapshot(): readonly string[] {
  return [...stack];
}

/** Keeps the overlay on the stack while `active`; returns its id. */
export function useOverlayEntry(kind: OverlayKind, active: boolean): string {
  const [id] = useState(() => nextOverlayId(kind));
  useEffect(() => {
    if (!active) return;
    pushOverlay(id);
    return () => removeOverlay(id);
  }, [active, id]);
  return id;
}

// ---- scroll lock ---------------------------------------------------------------------

let locks = 0;
let saved: { overflow: string; paddingRight: string } | null = null;

/** Locks body scrolling; the returned release may be called any number of times. */
export function lockScroll(): () => void {
  const body = document.body;
  if (locks === 0) {
    saved = { overflow: body.style.overflow, paddingRight: body.style.paddingRight };
    const scrollbar = window.innerWidth - document.documentElement.clientWidth;
    if (scrollbar > 0) {
      const current = parseFloat(getComputedStyle(body).paddingRight) || 0;
      body.style.paddingRight = `${current + scrollbar}px`;
    }
    body.style.overflow = 'hidden';
    body.setAttribute('data-scroll-locked', '');
  }
  locks += 1;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    locks -= 1;
    if (locks > 0 || !saved) return;
    body.style.overflow = saved.overflow;
    body.style.paddingRight = saved.paddingRight;
    body.removeAttribute('data-scroll-locked');
    saved = null;
  };
}

export function scrollLockCount(): number {
  return locks;
}

export function useScrollLock(active: boolean): void {
  useEffect(() => (active ? lockScroll() : undefined), [active]);
}

// ---- focus ---------------------------------------------------------------------------

const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'textarea:not([disabled])',
  'input:not([type="hidden"]):not([disabled])',
  'select:not([disabled])',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

export function focusableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => !el.closest('[inert]') && !el.closest('[aria-hidden="true"]'),
  );
}

/**
 * Moves focus into the panel when it opens (the `data-autofocus` element, else the
 * panel itself) and back to the element that had it before, when it closes.
 */
export function useFocusEntry(open: boolean, panel: RefObject<HTMLElement | null>, enabled = true): void {
  const before = useRef<HTMLElement | null>(null);
  // The element to return to is taken before paint; the return itself runs as a passive
  // clean-up, after the renderer has finished restoring focus of its own.
  useLayoutEffect(() => {
    if (open && enabled) before.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  }, [open, enabled]);
  useEffect(() => {
    if (!open || !enabled) return;
    const frame = requestAnimationFrame(() => {
      const el = panel.current;
      if (!el || el.contains(document.activeElement)) return;
      const target = el.querySelector<HTMLElement>('[data-autofocus]') ?? el;
      target.focus({ preventScroll: true });
    });
    return () => {
      cancelAnimationFrame(frame);
      const prev = before.current;
      const el = panel.current;
      const active = document.activeElement;
      const focusLost = !active || active === document.body || (el !== null && el.contains(active));
      if (prev && prev.isConnected && focusLost) prev.focus({ preventScroll: true });
    };
  }, [open, enabled, panel]);
}

/** Keeps Tab inside the panel. Call from the panel's keydown handler. */
export function trapTab(event: KeyboardEvent | React.KeyboardEvent, panel: HTMLElement): void {
  if (event.key !== 'Tab') return;
  const items = focusableIn(panel);
  if (items.length === 0) {
    event.preventDefault();
    return;
  }
  const first = items[0];
  const last = items[items.length - 1];
  const active = document.activeElement;
  const outside = !panel.contains(active);
  if (event.shiftKey && (active === first || active === panel || outside)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (active === last || outside)) {
    event.preventDefault();
    first.focus();
  }
}

// ---- phone breakpoint and portal target ----------------------------------------------

export const PHONE_QUERY = '(max-width: 767px)';

function subscribeMedia(query: string) {
  return (notify: () => void) => {
    if (typeof window.matchMedia !== 'function') return () => {};
    const list = window.matchMedia(query);
    list.addEventListener?.('change', notify);
    return () => list.removeEventListener?.('change', notify);
  };
}

export function useMediaQuery(query: string): boolean {
  const subscribe = useMemo(() => subscribeMedia(query), [query]);
  return useSyncExternalStore(
    subscribe,
    () => typeof window.matchMedia === 'function' && window.matchMedia(query).matches,
    () => false,
  );
}

export function useIsPhone(): boolean {
  return useMediaQuery(PHONE_QUERY);
}

const subscribeFullscreen = (notify: () => void) => {
  document.addEventListener('fullscreenchange', notify);
  return () => document.removeEventListener('fullscreenchange', notify);
};

/** The element in fullscreen, else the body: overlays stay visible over a fullscreen player. */
export function usePortalTarget(): HTMLElement {
  return useSyncExternalStore(
    subscribeFullscreen,
    () => (document.fullscreenElement as HTMLElement | null) ?? document.body,
    () => document.body,
  );
}
