// The workspace folder under which every game gets its mirror folder.
import { useCallback, useEffect, useState } from 'react';
import { defaultWorkspaceDeps, errorText, type WorkspaceDeps } from './workspaceDeps';

export interface WorkspaceRoot {
  isDesktop: boolean;
  root: string | null;
  loading: boolean;
  setting: boolean;
  error: string | null;
  refresh: () => Promise<void>;
  setToDefault: () => Promise<string | null>;
  setViaPicker: () => Promise<string | null>;
  setExplicit: (path: string) => Promise<void>;
}

export function useWorkspaceRoot(given?: WorkspaceDeps): WorkspaceRoot {
  const [deps] = useState(() => given ?? defaultWorkspaceDeps());
  const [root, setRoot] = useState<string | null>(null);
  const [loading, setLoading] = useState(deps.isDesktop);
  const [setting, setSetting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const refresh = useCallback(async () => {
    if (!deps.isDesktop) {
      setRoot(null);
      setLoading(false);
      return;
    }
    setLoading(true);
    setError(null);
    try {
      setRoot((await deps.invoke<string | null>('get_workspace_root')) ?? null);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setLoading(false);
    }
  }, [deps]);

  useEffect(() => void refresh(), [refresh]);

  const store = useCallback(
    async (path: string) => {
      await deps.invoke('set_workspace_root', { path });
      setRoot(path);
    },
    [deps],
  );

  const setExplicit = useCallback(
    async (path: string) => {
      if (!deps.isDesktop) return;
      setSetting(true);
      setError(null);
      try {
        await store(path);
      } catch (e) {
        setError(errorText(e));
        throw e;
      } finally {
        setSetting(false);
      }
    },
    [deps, store],
  );

  const choose = useCallback(
    async (pick: () => Promise<string | null>) => {
      if (!deps.isDesktop) return null;
      setSetting(true);
      setError(null);
      try {
        const path = await pick();
        if (!path) return null;
        await store(path);
        return path;
      } catch (e) {
        setError(errorText(e));
        return null;
      } finally {
        setSetting(false);
      }
    },
    [deps, store],
  );

  const setToDefault = useCallback(() => choose(() => deps.invoke<string>('default_workspace_root')), [choose, deps]);
  const setViaPicker = useCallback(() => choose(() => deps.invoke<string | null>('pick_workspace_folder')), [choose, deps]);

  return { isDesktop: deps.isDesktop, root, loading, setting, error, refresh, setToDefault, setViaPicker, setExplicit };
}
