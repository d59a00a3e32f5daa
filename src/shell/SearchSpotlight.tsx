// The search spotlight: Ctrl+K (or the header's search) opens it from any page. Its
// dialog module loads on first open. Results come from a search source that the
// storefront plugs in; without one every query reads as no results.
import { lazy, Suspense, useEffect, useState } from 'react';
import { create } from 'zustand';

interface SpotlightState {
  open: boolean;
  loaded: boolean;
  setOpen: (open: boolean) => void;
}

export const useSpotlightStore = create<SpotlightState>((set) => ({
  open: false,
  loaded: false,
  setOpen: (open) => set((s) => ({ open, loaded: s.loaded || open })),
}));

export function openSearchSpotlight(): void {
  useSpotlightStore.getState().setOpen(true);
}

const IGNORED_TARGETS = '.monaco-editor, .cm-editor, [data-search-shortcut="off"]';

/** True for the key press that opens the spotlight. */
export function isSpotlightShortcut(
  e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey' | 'defaultPrevented' | 'target'>,
): boolean {
  if (e.defaultPrevented || e.altKey || e.shiftKey) return false;
  if (!(e.ctrlKey || e.metaKey) || e.key.toLowerCase() !== 'k') return false;
  const target = e.target as Element | null;
  return !(target && typeof target.closest === 'function' && target.closest(IGNORED_TARGETS));
}

const SpotlightDialog = lazy(() => import('./SpotlightDialog'));

export function SearchSpotlightProvider() {
  const { open, loaded, setOpen } = useSpotlightStore();
  const [, force] = useState(0);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!isSpotlightShortcut(e)) return;
      e.preventDefault();
      setOpen(true);
      force((n) => n + 1);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [setOpen]);
  if (!loaded) return null;
  return (
    <Suspense fallback={null}>
      <SpotlightDialog open={open} onClose={() => setOpen(false)} />
    </Suspense>
  );
}
