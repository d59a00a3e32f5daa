// What pages inside the shell can ask of it: their own title, the header overlay mode,
// suppressing the tab bar, and whether they are inside the shell at all.
import { createContext, useContext, useEffect } from 'react';

export interface ShellContextValue {
  setTitle: (title: string | null) => void;
  setHeaderOverlay: (on: boolean) => void;
  suppressTabBar: () => () => void;
  forceRailCollapsed: (on: boolean) => void;
}

export const ShellContext = createContext<ShellContextValue | null>(null);

export function useInsideShell(): boolean {
  return useContext(ShellContext) !== null;
}

export function useShellTitle(title: string | null): void {
  const shell = useContext(ShellContext);
  useEffect(() => {
    if (!shell) return;
    shell.setTitle(title);
    return () => shell.setTitle(null);
  }, [shell, title]);
}

/** Hides the tab bar while the calling page is mounted. */
export function useSuppressTabBar(active = true): void {
  const shell = useContext(ShellContext);
  useEffect(() => (shell && active ? shell.suppressTabBar() : undefined), [shell, active]);
}
