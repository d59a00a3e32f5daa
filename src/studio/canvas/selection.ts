// The Canvas selection, shared with the chat's Canvas prompts: {gameId, paths}.
import { useSyncExternalStore } from 'react';
import { toggleSelection } from './canvasRules';

export interface CanvasSelection {
  gameId: number | null;
  paths: string[];
}

let current: CanvasSelection = { gameId: null, paths: [] };
const listeners = new Set<() => void>();
const set = (next: CanvasSelection) => {
  current = next;
  for (const l of listeners) l();
};

export const canvasSelection = {
  get: () => current,
  toggle: (gameId: number, path: string) => set(toggleSelection(current, gameId, path)),
  clear: () => set({ gameId: current.gameId, paths: [] }),
  subscribe: (l: () => void) => {
    listeners.add(l);
    return () => listeners.delete(l);
  },
};

/** The selected paths of `gameId` (none when the selection belongs to another game). */
export function useCanvasSelection(gameId: number | null): string[] {
  const sel = useSyncExternalStore(canvasSelection.subscribe, canvasSelection.get);
  return sel.gameId === gameId ? sel.paths : [];
}
