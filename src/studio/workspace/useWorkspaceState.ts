// Per-mount state of the code workspace: tabs, recent files, the notice line, saves
// and the cursor. File changes go through the sync provider only.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { SyncContextValue } from '../../lib/sync/SyncProvider';
import { preloadEditorFor } from './editor/loadEditor';
import { previewKind } from './preview/kinds';
import { closeTabs, moveTab, openTab, touchRecent, type CloseAction, type TabsState } from './tabs';

export const NOTICE_MS = 4_000;
export const SAVED_MS = 2_500;

export interface WorkspaceDeps {
  track: (name: string, props: Record<string, unknown>) => void;
  text: (key: string, fallback: string, vars?: Record<string, unknown>) => string;
  onSaved?: () => void;
}

export function useWorkspaceState(sync: SyncContextValue, gameId: number, deps: WorkspaceDeps) {
  const [tabs, setTabs] = useState<TabsState>({ open: [], active: null });
  const [recent, setRecent] = useState<string[]>([]);
  const [notice, setNoticeText] = useState<string | null>(null);
  const [cursor, setCursor] = useState<{ line: number; column: number } | null>(null);
  const [saving, setSaving] = useState<ReadonlySet<string>>(new Set());
  const [savedPath, setSavedPath] = useState<string | null>(null);
  const savingNow = useRef(new Set<string>());
  const noticeTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const savedTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const depsRef = useRef(deps);
  depsRef.current = deps;

  useEffect(
    () => () => {
      clearTimeout(noticeTimer.current);
      clearTimeout(savedTimer.current);
    },
    [],
  );

  const setNotice = useCallback((text: string) => {
    clearTimeout(noticeTimer.current);
    setNoticeText(text);
    noticeTimer.current = setTimeout(() => setNoticeText(null), NOTICE_MS);
  }, []);

  const dirty = useMemo(
    () =>
      new Set(
        Object.values(sync.buffers)
          .filter((b) => b.dirty)
          .map((b) => b.path),
      ),
    [sync.buffers],
  );

  useEffect(() => setCursor(null), [tabs.active]);

  const { openFile, saveBuffer } = sync;
  const open = useCallback(
    (path: string) => {
      preloadEditorFor(previewKind(path) === 'unknown');
      setTabs((s) => openTab(s, path));
      setRecent((r) => touchRecent(r, path));
      openFile(path).catch((error: unknown) =>
        setNotice(
          depsRef.current.text('codeWorkspace.openFailed', 'Failed to open {{path}}: {{message}}', { path, message: messageOf(error) }),
        ),
      );
    },
    [openFile, setNotice],
  );

  const close = useCallback(
    (action: CloseAction, path: string) => {
      depsRef.current.track('code_tab_action', { game_id: gameId, action, tab_count: tabs.open.length });
      setTabs((s) => closeTabs(s, action, path, dirty));
    },
    [gameId, tabs.open.length, dirty],
  );

  const closeQuietly = useCallback((path: string) => setTabs((s) => closeTabs(s, 'close', path, new Set())), []);
  const reorder = useCallback((from: string, to: string) => setTabs((s) => ({ ...s, open: moveTab(s.open, from, to) })), []);
  const activate = useCallback((path: string) => setTabs((s) => ({ ...s, active: path })), []);
  /** A file that moved keeps its tab (and its place) under the new path. */
  const renamed = useCallback((from: string, to: string) => {
    setTabs((s) => ({ open: s.open.map((p) => (p === from ? to : p)), active: s.active === from ? to : s.active }));
    setRecent((r) => r.map((p) => (p === from ? to : p)));
  }, []);

  const save = useCallback(
    async (path: string | null) => {
      if (!path || savingNow.current.has(path)) return;
      savingNow.current.add(path);
      setSaving(new Set(savingNow.current));
      try {
        if (await saveBuffer(path)) {
          clearTimeout(savedTimer.current);
          setSavedPath(path);
          savedTimer.current = setTimeout(() => setSavedPath(null), SAVED_MS);
          depsRef.current.onSaved?.();
        }
      } catch (error) {
        setNotice(depsRef.current.text('codeWorkspace.saveFailed', 'Save failed: {{message}}', { message: messageOf(error) }));
      } finally {
        savingNow.current.delete(path);
        setSaving(new Set(savingNow.current));
      }
    },
    [saveBuffer, setNotice],
  );

  return {
    tabs,
    recent,
    notice,
    setNotice,
    cursor,
    setCursor,
    saving,
    savedPath,
    dirty,
    open,
    close,
    closeQuietly,
    reorder,
    activate,
    renamed,
    save,
  };
}

export function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
