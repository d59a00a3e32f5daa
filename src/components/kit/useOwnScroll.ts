// Tells a scroller's own smooth scrolls from the user's. A strip that picks its item
// from where it is scrolled must not take the positions its own smooth scroll passes
// through (or lands on, after a quicker second step) for the user's choice.
import { useMemo, useRef } from 'react';

/** How close to its target a smooth scroll counts as arrived (positions can be fractional). */
const ARRIVED_PX = 2;

export type ScrollSource = 'user' | 'own' | 'arrived';

export interface OwnScroll {
  /** Before the component scrolls: the target of a smooth scroll, or null for an instant one. */
  aim(left: number | null): void;
  /**
   * For a scroll event: 'own' while the component's smooth scroll is on its way,
   * 'arrived' once when it lands, 'user' otherwise.
   */
  source(el: HTMLElement): ScrollSource;
  /** A pointer, touch or wheel on the scroller: what follows is the user's. */
  userTakesOver(): void;
}

export function useOwnScroll(): OwnScroll {
  const aiming = useRef<number | null>(null);
  return useMemo(
    () => ({
      aim: (left) => {
        aiming.current = left;
      },
      source: (el) => {
        if (aiming.current === null) return 'user';
        if (Math.abs(el.scrollLeft - aiming.current) >= ARRIVED_PX) return 'own';
        aiming.current = null;
        return 'arrived';
      },
      userTakesOver: () => {
        aiming.current = null;
      },
    }),
    [],
  );
}
