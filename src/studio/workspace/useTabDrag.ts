// Reordering tabs with the pointer. A press becomes a drag only after the pointer has
// travelled 5 px, so an ordinary click (or a slightly shaky one) still just activates.
import { useCallback, useEffect, useRef, useState } from 'react';

export const TAB_DRAG_START_PX = 5;

export function dragStarted(dx: number, dy: number): boolean {
  return Math.hypot(dx, dy) >= TAB_DRAG_START_PX;
}

interface Press {
  path: string;
  x: number;
  y: number;
  started: boolean;
  over: string | null;
}

const tabUnder = (target: EventTarget | null): string | null =>
  target instanceof Element ? target.closest<HTMLElement>('[data-tab]')?.dataset.tab ?? null : null;

export function useTabDrag(onReorder: (from: string, to: string) => void) {
  const press = useRef<Press | null>(null);
  const justDragged = useRef(false);
  const [dragging, setDragging] = useState<string | null>(null);
  const [over, setOver] = useState<string | null>(null);
  const reorder = useRef(onReorder);
  reorder.current = onReorder;

  useEffect(() => {
    const move = (e: PointerEvent) => {
      const p = press.current;
      if (!p) return;
      if (!p.started) {
        if (!dragStarted(e.clientX - p.x, e.clientY - p.y)) return;
        p.started = true;
        setDragging(p.path);
      }
      p.over = tabUnder(e.target);
      setOver(p.over);
    };
    const end = (e: PointerEvent) => {
      const p = press.current;
      if (!p) return;
      press.current = null;
      if (!p.started) return;
      justDragged.current = true;
      setDragging(null);
      setOver(null);
      if (e.type === 'pointerup' && p.over && p.over !== p.path) reorder.current(p.path, p.over);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', end);
    window.addEventListener('pointercancel', end);
    return () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', end);
      window.removeEventListener('pointercancel', end);
    };
  }, []);

  const onPointerDown = useCallback((path: string, e: React.PointerEvent) => {
    if (e.button !== 0) return;
    justDragged.current = false;
    press.current = { path, x: e.clientX, y: e.clientY, started: false, over: null };
  }, []);

  /** True once for the click that ends a drag, which must not count as a click. */
  const swallowClick = useCallback(() => {
    const was = justDragged.current;
    justDragged.current = false;
    return was;
  }, []);

  return { dragging, over, onPointerDown, swallowClick };
}
