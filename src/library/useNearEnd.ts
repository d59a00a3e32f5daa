// Loads the next page when a sentinel comes within 600 px of the viewport.
import { useCallback, useEffect, useRef } from 'react';

export function useNearEnd(load: () => void, enabled: boolean) {
  const observer = useRef<IntersectionObserver | null>(null);
  const loadRef = useRef(load);
  useEffect(() => {
    loadRef.current = load;
  });
  useEffect(() => () => observer.current?.disconnect(), []);
  return useCallback(
    (node: HTMLElement | null) => {
      observer.current?.disconnect();
      if (!node || !enabled || typeof IntersectionObserver === 'undefined') return;
      observer.current = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && loadRef.current(), {
        rootMargin: '600px',
      });
      observer.current.observe(node);
    },
    [enabled],
  );
}
