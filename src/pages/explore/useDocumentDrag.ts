// Whether something a composer can take (files, a concept, an address) is being dragged
// over the page. Drags of the page's own links don't count; a drag that stops sending
// events for 400 ms (it ended outside the window) counts as over.
import { useEffect, useState } from 'react';
import { dragCarriesReference } from './conceptDrag';

export const DRAG_IDLE_MS = 400;

export function useDocumentDrag(): boolean {
  const [active, setActive] = useState(false);
  useEffect(() => {
    let fromLink = false;
    let idle: number | undefined;
    const stop = () => {
      window.clearTimeout(idle);
      setActive(false);
    };
    const onStart = (e: DragEvent) => {
      fromLink = e.target instanceof Element && !!e.target.closest('a');
    };
    const onOver = (e: DragEvent) => {
      if (fromLink || !dragCarriesReference([...(e.dataTransfer?.types ?? [])])) return;
      setActive(true);
      window.clearTimeout(idle);
      idle = window.setTimeout(stop, DRAG_IDLE_MS);
    };
    const onLeave = (e: DragEvent) => {
      if (e.relatedTarget === null) stop();
    };
    const onEnd = () => {
      fromLink = false;
      stop();
    };
    document.addEventListener('dragstart', onStart);
    document.addEventListener('dragenter', onOver);
    document.addEventListener('dragover', onOver);
    document.addEventListener('dragleave', onLeave);
    document.addEventListener('dragend', onEnd);
    document.addEventListener('drop', onEnd);
    return () => {
      window.clearTimeout(idle);
      document.removeEventListener('dragstart', onStart);
      document.removeEventListener('dragenter', onOver);
      document.removeEventListener('dragover', onOver);
      document.removeEventListener('dragleave', onLeave);
      document.removeEventListener('dragend', onEnd);
      document.removeEventListener('drop', onEnd);
    };
  }, []);
  return active;
}
