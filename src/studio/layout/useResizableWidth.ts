// A side column whose width follows a drag of its edge, kept in bounds and remembered.
import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { localStore } from '../../lib/storage';
import { clampPx, initialWidth } from './split';

export interface ResizableWidthOptions {
  defaultPx: number;
  minPx: number;
  maxPx: number;
  storageKey: string;
  direction?: 'right' | 'left';
}

/** Marks the document as resizing: col-resize cursor, no text selection. */
export function setDocumentResizing(on: boolean): void {
  document.body.style.cursor = on ? 'col-resize' : '';
  document.body.style.userSelect = on ? 'none' : '';
}

export function useResizableWidth({ defaultPx, minPx, maxPx, storageKey, direction = 'right' }: ResizableWidthOptions) {
  const [width, setWidthState] = useState(() => initialWidth(localStore.get(storageKey), defaultPx, minPx, maxPx));
  const [isDragging, setDragging] = useState(false);
  const bounds = useRef({ minPx, maxPx });
  bounds.current = { minPx, maxPx };

  useEffect(() => setWidthState((w) => clampPx(w, minPx, maxPx)), [minPx, maxPx]);
  useEffect(() => {
    localStore.set(storageKey, String(width));
  }, [storageKey, width]);

  const setWidth = useCallback((px: number) => setWidthState(clampPx(px, bounds.current.minPx, bounds.current.maxPx)), []);
  const startResize = useCallback(
    (event: ReactMouseEvent | MouseEvent) => {
      event.preventDefault();
      const startX = event.clientX;
      const startWidth = width;
      const sign = direction === 'left' ? -1 : 1;
      setDragging(true);
      setDocumentResizing(true);
      const move = (e: MouseEvent) => setWidth(startWidth + sign * (e.clientX - startX));
      const up = () => {
        window.removeEventListener('mousemove', move);
        window.removeEventListener('mouseup', up);
        setDragging(false);
        setDocumentResizing(false);
      };
      window.addEventListener('mousemove', move);
      window.addEventListener('mouseup', up);
    },
    [width, direction, setWidth],
  );
  return { width, isDragging, startResize, setWidth };
}
