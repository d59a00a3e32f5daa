// Read tracking: an unread row that stays at least 60 % visible for a second while the page
// is visible is queued as seen, once per page life; the queue is sent 800 ms after its
// first id as one request, and what is left is sent when the page goes.
import { useCallback, useEffect, useRef } from 'react';

export const SEEN_MS = 1000;
export const BATCH_MS = 800;

export function useSeen(send: (ids: number[]) => void) {
  const sendRef = useRef(send);
  useEffect(() => {
    sendRef.current = send;
  });
  const state = useRef({ seen: new Set<number>(), queued: [] as number[], timers: new Map<number, number>(), batch: 0 });
  const observer = useRef<IntersectionObserver | null>(null);

  const flush = useCallback(() => {
    const s = state.current;
    window.clearTimeout(s.batch);
    s.batch = 0;
    if (s.queued.length) sendRef.current(s.queued.splice(0));
  }, []);

  useEffect(() => {
    const s = state.current;
    observer.current = new IntersectionObserver(
      (entries) => {
        for (const e of entries) {
          const id = Number((e.target as HTMLElement).dataset.activityId);
          if (!Number.isFinite(id) || s.seen.has(id)) continue;
          if (e.intersectionRatio >= 0.6 && document.visibilityState === 'visible') {
            if (!s.timers.has(id))
              s.timers.set(
                id,
                window.setTimeout(() => {
                  s.timers.delete(id);
                  s.seen.add(id);
                  s.queued.push(id);
                  if (!s.batch) s.batch = window.setTimeout(flush, BATCH_MS);
                }, SEEN_MS),
              );
          } else {
            window.clearTimeout(s.timers.get(id));
            s.timers.delete(id);
          }
        }
      },
      { threshold: [0, 0.6, 1] },
    );
    return () => {
      observer.current?.disconnect();
      s.timers.forEach((t) => window.clearTimeout(t));
      s.timers.clear();
      flush();
    };
  }, [flush]);

  /** A ref for an unread row. */
  return useCallback((node: HTMLElement | null) => {
    if (node) observer.current?.observe(node);
  }, []);
}
