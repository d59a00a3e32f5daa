// The per-game sync context of the studio: state from the controller, and the file
// operations bound to it. A new game (or a new provider) gets a new controller.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { api, apiPath, seg } from '../api';
import { isDesktop as desktopShell } from '../desktop/desktopShell';
import { productEvent } from '../telemetry';
import * as buffers from './buffers';
import { SyncController } from './controller';
import { runMirrorPass } from './mirrorPass';
import type { FileBuffer, SyncDeps, SyncPhase, SyncState, SyncToken } from './types';

export interface SyncContextValue extends Omit<SyncState, 'status'> {
  enabled: boolean;
  isDesktop: boolean;
  status: SyncState['status'];
  phase: SyncPhase;
  /** Whether any open buffer holds unsaved edits (the page guards read it). */
  anyDirty: boolean;
  retryMirror: () => void;
  ensureMirrorConverged: () => Promise<boolean>;
  openFile: (path: string) => Promise<FileBuffer>;
  updateBuffer: (path: string, content: string) => void;
  saveBuffer: (path: string) => Promise<boolean>;
  revertBuffer: (path: string) => Promise<void>;
  acceptServer: (path: string) => Promise<void>;
  acceptLocal: (path: string) => Promise<boolean>;
  dismissConflict: (path: string) => void;
  deleteFile: (path: string) => Promise<boolean>;
  renameFile: (from: string, to: string) => Promise<boolean>;
  createFile: (path: string, content?: string) => Promise<boolean>;
  createFolder: (path: string) => Promise<boolean>;
  reconnect: () => void;
}

const SyncContext = createContext<SyncContextValue | null>(null);

export function useSync(): SyncContextValue {
  const value = useContext(SyncContext);
  if (!value) throw new Error('useSync must be used inside <SyncProvider>');
  return value;
}

/** The context, or nothing outside the provider (the page's unsaved-work guard). */
export function useOptionalSync(): SyncContextValue | null {
  return useContext(SyncContext);
}

export function phaseOf(state: Pick<SyncState, 'status' | 'mirrorErrors' | 'mirrorProgress'>): SyncPhase {
  if (state.mirrorErrors && state.mirrorErrors.length > 0) return 'blocked';
  switch (state.status) {
    case 'error':
      return 'error';
    case 'degraded':
      return 'stuck';
    case 'disconnected':
      return 'reconnecting';
    case 'connecting':
      return 'connecting';
    case 'snapshotting':
      return 'loading-project';
    case 'connected':
      return state.mirrorProgress ? 'mirroring' : 'synced';
    default:
      return 'off';
  }
}

/** The real parties: the desktop bridge, the API client, telemetry and the toaster. */
export function defaultSyncDeps(t: (key: string, options: Record<string, unknown>) => string): SyncDeps {
  const desktop = desktopShell();
  return {
    isDesktop: desktop,
    bridge: () => import('../desktop/nativeBridge').then(({ invoke, listen }) => ({ invoke, listen, fetchesIntoMirror: true })),
    fetchToken: (gameId) => api.post<SyncToken>(apiPath`/games/${seg.id(gameId)}/sync-token/`),
    ensureHydrated: (gameId) => api.post(apiPath`/games/${seg.id(gameId)}/ensure-hydrated/`, {}),
    readFileFromApi: (gameId, path) => api.get(apiPath`/games/${seg.id(gameId)}/files/`, { params: { path } }),
    saveFileOnApi: async (gameId, path, body) => {
      try {
        return await api.put(apiPath`/games/${seg.id(gameId)}/files/`, body, { params: { path } });
      } catch (error) {
        const response = (error as { response?: { status?: number; data?: { server_hash?: string } } }).response;
        if (response?.status === 409) return { server_hash: response.data?.server_hash ?? '' };
        throw error;
      }
    },
    createFolderOnApi: (gameId, path) => api.post(apiPath`/games/${seg.id(gameId)}/files/folder/`, undefined, { params: { path } }),
    track: (name, props) => productEvent(name, { ...props, is_desktop: desktop }),
    toast: (text, options) => toast(text, options),
    text: (key, fallback, vars) => t(key, { ...vars, defaultValue: fallback }),
    log: console,
    nextFrame: (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => fn()) : setTimeout(fn, 16)),
  };
}

export interface SyncProviderProps {
  gameId: number | null;
  enabled: boolean;
  engineKind: 'web' | 'godot';
  children?: ReactNode;
  /** Replaces the real parties (tests and the test-only harness page). */
  deps?: SyncDeps;
}

export function SyncProvider({ gameId, enabled, engineKind, children, deps: givenDeps }: SyncProviderProps) {
  const { t } = useTranslation('studio');
  const tRef = useRef(t);
  tRef.current = t;
  const [deps] = useState<SyncDeps>(() => givenDeps ?? defaultSyncDeps((key, options) => tRef.current(key, options)));
  const controller = useMemo(() => new SyncController(gameId, deps), [gameId, deps]);
  const [reconnects, setReconnects] = useState(0);
  const reconnect = useCallback(() => setReconnects((n) => n + 1), []);

  useEffect(() => () => controller.dispose(), [controller]);

  useEffect(() => {
    controller.onStartFailed = () =>
      deps.toast(deps.text('sync.startFailed', "Couldn't start syncing this game's folder."), {
        duration: 20_000,
        action: { label: deps.text('sync.retry', 'Retry sync'), onClick: reconnect },
      });
    void controller.start({ enabled, engineKind });
    return () => controller.stop();
  }, [controller, deps, enabled, engineKind, reconnects, reconnect]);

  const state = useSyncExternalStore(controller.store.subscribe, controller.store.get);

  const anyDirty = Object.values(state.buffers).some((b) => b.dirty);
  useEffect(() => {
    if (!anyDirty) return;
    const guard = (event: BeforeUnloadEvent) => {
      event.preventDefault();
      event.returnValue = '';
    };
    window.addEventListener('beforeunload', guard);
    return () => window.removeEventListener('beforeunload', guard);
  }, [anyDirty]);

  const operations = useMemo(
    () => ({
      retryMirror: () => void runMirrorPass(controller),
      ensureMirrorConverged: async () => {
        if (!deps.isDesktop) return true;
        if (controller.gameId === null) return false;
        if (controller.converged && controller.convergedAt === controller.changeCounter) return true;
        return runMirrorPass(controller);
      },
      openFile: (path: string) => buffers.openFile(controller, path),
      updateBuffer: (path: string, content: string) => buffers.updateBuffer(controller, path, content),
      saveBuffer: (path: string) => buffers.saveBuffer(controller, path),
      revertBuffer: (path: string) => buffers.revertBuffer(controller, path),
      acceptServer: (path: string) => buffers.acceptServer(controller, path),
      acceptLocal: (path: string) => buffers.acceptLocal(controller, path),
      dismissConflict: (path: string) => buffers.dismissConflict(controller, path),
      deleteFile: (path: string) => buffers.deleteFile(controller, path),
      renameFile: (from: string, to: string) => buffers.renameFile(controller, from, to),
      createFile: (path: string, content?: string) => buffers.createFile(controller, path, content),
      createFolder: (path: string) => buffers.createFolder(controller, path),
    }),
    [controller, deps],
  );

  const value = useMemo<SyncContextValue>(
    () => ({
      enabled,
      isDesktop: deps.isDesktop,
      status: state.status,
      phase: phaseOf(state),
      anyDirty,
      agentState: state.agentState,
      fileTree: state.fileTree,
      buffers: state.buffers,
      pendingConflicts: state.pendingConflicts,
      mirrorProgress: state.mirrorProgress,
      mirrorErrors: state.mirrorErrors,
      localMirrorReady: state.localMirrorReady,
      lastError: state.lastError,
      ...operations,
      reconnect,
    }),
    [enabled, deps, state, anyDirty, operations, reconnect],
  );

  return <SyncContext.Provider value={value}>{children}</SyncContext.Provider>;
}
