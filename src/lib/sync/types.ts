// Shapes shared by the sync provider, the mirror pass and the file buffers.
import type { SessionEnvironment } from './browser/session';
import type { NativeEvent, Unlisten } from '../desktop/nativeBridge';

export type SyncStatus = 'idle' | 'connecting' | 'connected' | 'snapshotting' | 'disconnected' | 'degraded' | 'error';
export type SyncPhase = 'blocked' | 'error' | 'stuck' | 'reconnecting' | 'connecting' | 'loading-project' | 'mirroring' | 'synced' | 'off';
export type AgentState = 'idle' | 'generating';

export interface SyncFileEntry {
  path: string;
  size: number;
  mtime: number;
  contentHash: string;
  isBinary: boolean;
}

export interface FileBuffer {
  path: string;
  content: string;
  encoding: 'utf-8' | 'base64';
  contentHash: string;
  size: number;
  isBinary: boolean;
  baseHash: string;
  dirty: boolean;
}

export interface PendingConflict {
  path: string;
  serverHash: string;
  baseHash: string;
  localContent?: string;
}

export interface MirrorProgress {
  total: number;
  downloaded: number;
  skipped: number;
  errors: number;
}

export interface SyncError {
  code: string;
  message: string;
}

export interface SyncState {
  status: SyncStatus;
  agentState: AgentState;
  fileTree: SyncFileEntry[];
  buffers: Record<string, FileBuffer>;
  pendingConflicts: PendingConflict[];
  mirrorProgress: MirrorProgress | null;
  mirrorErrors: string[] | null;
  localMirrorReady: boolean;
  lastError: SyncError | null;
}

/** The page's way into native code, as the provider uses it (the desktop bridge, or a fake in tests). */
export interface SyncBridge {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  listen<T = unknown>(event: string, handler: (e: NativeEvent<T>) => void): Promise<Unlisten>;
  /** The core fetches a file into the mirror folder itself (`fetch_local_mirror_file`). */
  readonly fetchesIntoMirror?: boolean;
}

/** What a file read answers: inline content, or a file the native side fetched into the folder. */
export interface FileReadResult {
  content: string;
  encoding: 'utf-8' | 'base64';
  contentHash: string;
  size: number;
  isBinary: boolean;
  mirrored?: boolean;
}

export interface SyncToken {
  ws_url: string;
  expires_at?: number | string | null;
}

export interface SyncDeps {
  isDesktop: boolean;
  bridge: () => Promise<SyncBridge>;
  fetchToken: (gameId: number) => Promise<SyncToken>;
  ensureHydrated: (gameId: number) => Promise<unknown>;
  readFileFromApi: (gameId: number, path: string) => Promise<{ lines: string[]; size_bytes: number; binary: boolean }>;
  /** PUT of a file; a refusal for a stale version answers {server_hash}. */
  saveFileOnApi: (
    gameId: number,
    path: string,
    body: { content: string; encoding: string; expected_hash: string | null },
  ) => Promise<{ new_hash: string; size: number } | { server_hash: string }>;
  createFolderOnApi: (gameId: number, path: string) => Promise<unknown>;
  track: (name: string, props: Record<string, unknown>) => void;
  toast: (text: string, options: { duration: number; action?: { label: string; onClick: () => void } }) => void;
  text: (key: string, fallback: string, vars?: Record<string, unknown>) => string;
  log: Pick<Console, 'debug' | 'info' | 'warn' | 'error'>;
  /** Runs a callback before the next paint; a timer stands in where there is no frame clock. */
  nextFrame: (fn: () => void) => void;
  /** Stand-ins for the browser client's socket, fetch, chance and page (tests). */
  browserEnvironment?: Partial<SessionEnvironment>;
}

export const SAVE_WAIT_MS = 20_000;
export const FILE_OP_WAIT_MS = 15_000;
export const EDITOR_MAX_BYTES = 52_428_800;
export const STARTUP_FAILURE_CODE = 'desktop_sync_init_failed';

export type SyncEngineKind = 'web' | 'godot';

/**
 * The engine a game's session syncs for: "web" only when the game record says so.
 * A record with no engine kind (or one this build does not know) is an engine game,
 * so its scripts and scenes stay inside the sync rules.
 */
export function syncEngineKind(engineKind: unknown): SyncEngineKind {
  return engineKind === 'web' ? 'web' : 'godot';
}
