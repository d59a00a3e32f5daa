// The open tabs and what becomes active when some of them close.
export interface TabsState {
  open: string[];
  active: string | null;
}

export type CloseAction = 'close' | 'closeOthers' | 'closeRight' | 'closeSaved' | 'closeAll';

export function closeTabs(state: TabsState, action: CloseAction, path: string, dirty: ReadonlySet<string>): TabsState {
  const { open, active } = state;
  const index = open.indexOf(path);
  switch (action) {
    case 'close': {
      if (index < 0) return state;
      const next = open.filter((p) => p !== path);
      if (active !== path) return { open: next, active };
      return { open: next, active: open[index + 1] ?? open[index - 1] ?? null };
    }
    case 'closeOthers':
      return index < 0 ? state : { open: [path], active: path };
    case 'closeRight': {
      if (index < 0) return state;
      const next = open.slice(0, index + 1);
      return { open: next, active: active && next.includes(active) ? active : path };
    }
    case 'closeSaved': {
      const next = open.filter((p) => dirty.has(p));
      return { open: next, active: active && next.includes(active) ? active : (next.at(-1) ?? null) };
    }
    case 'closeAll':
      return { open: [], active: null };
  }
}

/** Which close actions the tab menu offers for a tab. */
export function closeActionsEnabled(open: readonly string[], path: string, dirty: ReadonlySet<string>): Record<CloseAction, boolean> {
  return {
    close: true,
    closeOthers: open.length > 1,
    closeRight: open.indexOf(path) < open.length - 1,
    closeSaved: open.some((p) => !dirty.has(p)),
    closeAll: true,
  };
}

/** Adds a path to the tabs (when absent) and makes it active. */
export function openTab(state: TabsState, path: string): TabsState {
  return { open: state.open.includes(path) ? state.open : [...state.open, path], active: path };
}

export const RECENT_LIMIT = 16;

export function touchRecent(recent: readonly string[], path: string): string[] {
  return [path, ...recent.filter((p) => p !== path)].slice(0, RECENT_LIMIT);
}

/** Moves a tab to where another one stands (drag reordering). */
export function moveTab(open: readonly string[], from: string, to: string): string[] {
  const a = open.indexOf(from);
  const b = open.indexOf(to);
  if (a < 0 || b < 0 || a === b) return [...open];
  const next = [...open];
  next.splice(a, 1);
  next.splice(b, 0, from);
  return next;
}
