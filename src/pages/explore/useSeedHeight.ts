// A seeded text area eases from the height it had before the seed to its grown height.
import { useLayoutEffect, useRef, type RefObject } from 'react';
import { prefersReducedMotion } from '../../components/kit/overlay/presence';

export const SEED_EASE = 'height 380ms cubic-bezier(0.16, 1, 0.3, 1)';

/**
 * Call the returned marker just before a seed changes the text. The ease is taken off
 * when the height transition ends or is cancelled, by a later seed, or at once when the
 * height did not change (no transition will come to end it).
 */
export function useSeedHeight(area: RefObject<HTMLTextAreaElement | null>, text: string) {
  const from = useRef<number | null>(null);
  const settle = useRef<(() => void) | null>(null);
  useLayoutEffect(() => {
    const el = area.current;
    const start = from.current;
    from.current = null;
    if (!el || start === null) return;
    settle.current?.();
    if (prefersReducedMotion() || el.offsetHeight === start) return;
    const end = el.style.height;
    el.style.transition = 'none';
    el.style.height = `${start}px`;
    void el.offsetHeight;
    el.style.transition = SEED_EASE;
    el.style.height = end;
    const done = (e?: TransitionEvent) => {
      if (e && e.propertyName !== 'height') return;
      el.style.transition = '';
      el.removeEventListener('transitionend', done);
      el.removeEventListener('transitioncancel', done);
      settle.current = null;
    };
    el.addEventListener('transitionend', done);
    el.addEventListener('transitioncancel', done);
    settle.current = done;
  }, [area, text]);
  return () => (from.current = area.current?.offsetHeight ?? null);
}
