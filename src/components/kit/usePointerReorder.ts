// Reordering a list with the pointer (the workspace's tabs, the chat's queue). A press
// becomes a drag only after the pointer has moved `threshold` px, so an ordinary click (or
// a slightly shaky one) stays a click, and the click that ends a drag is swallowed.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';

export function dragStarted(dx: number, dy: number, threshold: number): boolean {
  return Math.hypot(dx, dy) >= threshold;
}

export interface PointerReorderOptions<K, M> {
  threshold: number;
  /** Taken once as the drag starts (e.g. the rows' boxes) and handed to every `target` of that drag. */
  measure(from: K): M;
  /** The item a drop here would land on, or null for none. */
  target(e: PointerEvent, measured: M, from: K): K | null;
  onDrop(from: K, to: K): void;
}

interface Press<K, M> {
  key: K;
  x: number;
  y: number;
  drag: { measured: M } | null;
  over: K | null;
}

export function usePointerReorder<K, M = undefined>(options: PointerReorderOptions<K, M>) {
  const opts = useRef(options);
  opts.current = options;
  const press = useRef<Press<K, M> | null>(null);
  const justDragged = useRef(false);
  const [dragging, setDragging] = useState<K | null>(null);
  const [over, setOver] = useState<K | null>(null);

  useEffect(() => {
    const move = (e: PointerEvent) => {
      const p = press.current;
      if (!p) return;
      if (!p.drag) {
        if (!dragStarted(e.clientX - p.x, e.clientY - p.y, opts.current.threshold)) return;
        p.drag = { measured: opts.current.measure(p.key) };
        setDragging(() => p.key);
      }
      p.over = opts.current.target(e, p.drag.measured, p.key);
      setOver(() => p.over);
    };
    const end = (e: PointerEvent) => {
      const p = press.current;
      if (!p) return;
      press.current = null;
      if (!p.drag) return;
      justDragged.current = true;
      setDragging(null);
      setOver(null);
      if (e.type === 'pointerup' && p.over !== null && p.over !== p.key) opts.current.onDrop(p.key, p.over);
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

  const onPointerDown = useCallback((key: K, e: ReactPointerEvent) => {
    if (e.button !== 0) return;
    justDragged.current = false;
    press.current = { key, x: e.clientX, y: e.clientY, drag: null, over: null };
  }, []);

  /** True once for the click that ends a drag, which must not count as a click. */
  const swallowClick = useCallback(() => {
    const was = justDragged.current;
    justDragged.current = false;
    return was;
  }, []);

  return { dragging, over, onPointerDown, swallowClick };
}
