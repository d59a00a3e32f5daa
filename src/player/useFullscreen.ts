// Fullscreen of the player's root element, through the standard interface or the
// prefixed one of older engines; failures are swallowed.
import { useCallback, useEffect, useState, type RefObject } from 'react';

type PrefixedDocument = Document & {
  webkitFullscreenEnabled?: boolean;
  webkitFullscreenElement?: Element | null;
  webkitExitFullscreen?: () => Promise<void> | void;
};
type PrefixedElement = HTMLElement & { webkitRequestFullscreen?: () => Promise<void> | void };

export function fullscreenElement(doc: Document = document): Element | null {
  const d = doc as PrefixedDocument;
  return d.fullscreenElement ?? d.webkitFullscreenElement ?? null;
}

export function canFullscreen(doc: Document = document): boolean {
  const d = doc as PrefixedDocument;
  return Boolean(d.fullscreenEnabled || d.webkitFullscreenEnabled);
}

export async function enterFullscreen(el: HTMLElement): Promise<void> {
  const e = el as PrefixedElement;
  if (typeof e.requestFullscreen === 'function') return e.requestFullscreen();
  if (typeof e.webkitRequestFullscreen === 'function') return e.webkitRequestFullscreen();
  throw new Error('Fullscreen API not supported');
}

export async function exitFullscreen(doc: Document = document): Promise<void> {
  const d = doc as PrefixedDocument;
  if (!fullscreenElement(doc)) return;
  if (typeof d.exitFullscreen === 'function') return d.exitFullscreen();
  if (typeof d.webkitExitFullscreen === 'function') return d.webkitExitFullscreen();
  throw new Error('Fullscreen API not supported');
}

export function useFullscreen(target: RefObject<HTMLElement | null>) {
  const [isFullscreen, setIsFullscreen] = useState(() => fullscreenElement() !== null);
  useEffect(() => {
    const onChange = () => setIsFullscreen(fullscreenElement() !== null);
    document.addEventListener('fullscreenchange', onChange);
    document.addEventListener('webkitfullscreenchange', onChange);
    return () => {
      document.removeEventListener('fullscreenchange', onChange);
      document.removeEventListener('webkitfullscreenchange', onChange);
    };
  }, []);
  const toggleFullscreen = useCallback(() => {
    const el = target.current;
    const run = fullscreenElement() ? exitFullscreen() : el ? enterFullscreen(el) : Promise.resolve();
    void run.catch(() => {});
  }, [target]);
  return { isFullscreen, canFullscreen: canFullscreen(), toggleFullscreen };
}
