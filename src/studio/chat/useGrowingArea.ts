// A text area that grows with its content up to a height, then scrolls.
import { useLayoutEffect, type RefObject } from 'react';

export function useGrowingArea(area: RefObject<HTMLTextAreaElement | null>, text: string, maxHeight: number): void {
  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = 'auto';
    el.style.height = `${Math.min(maxHeight, el.scrollHeight)}px`;
  }, [area, text, maxHeight]);
}
