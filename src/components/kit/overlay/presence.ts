// Keeps a closing overlay in the document for its exit animation.
import { useEffect, useRef, useState } from 'react';

export type Phase = 'closed' | 'entering' | 'open' | 'exiting';

/**
 * `mounted` stays true for `exitMs` after `open` turns false; `phase` drives the CSS
 * classes. `onExitComplete` runs once the exit has finished.
 */
export function usePresence(open: boolean, exitMs: number, onExitComplete?: () => void) {
  const [phase, setPhase] = useState<Phase>(open ? 'entering' : 'closed');
  const shown = useRef(open);
  useEffect(() => {
    if (open) {
      shown.current = true;
      setPhase('entering');
      const frame = requestAnimationFrame(() => setPhase('open'));
      return () => cancelAnimationFrame(frame);
    }
    if (!shown.current) return;
    setPhase('exiting');
    const timer = setTimeout(() => {
      shown.current = false;
      setPhase('closed');
      onExitComplete?.();
    }, exitMs);
    return () => clearTimeout(timer);
    // onExitComplete is read at the end of the exit only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, exitMs]);
  // Mounted from the very render that opens it, so focus entry finds the panel.
  return { mounted: open || phase !== 'closed', phase, visible: open && phase === 'open' };
}

export function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}
