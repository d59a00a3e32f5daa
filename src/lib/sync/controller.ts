// The web side of one open game's two-way mirror: starts and stops the native sync
// session, keeps its token fresh, and turns the session's events into the provider's
// state. File operations live in buffers.ts, the mirror pass in mirrorPass.ts.
import { isProtectedPath } from '../syncRules';
import { applyServerDelete, applyServerPatch } from './buffers';
import { ENVELOPED, SYNC_EVENTS } from './events';
import { entryFrom, num, text, type Payload } from './payload';
import { BrowserSyncSession } from './browser/session';
import { KeptCopyBatcher } from './keptCopies';
import { LocalEditForwarder, type LocalChangePayload, type LocalDeletePayload } from './localEdits';
import { runMirrorPass } from './mirrorPass';
import { PathLanes } from './pathLanes';
import { RequestTables } from './requests';
import { initialSyncState, SyncStore } from './store';
import { refreshDelayMs } from './tokenRefresh';
import { STARTUP_FAILURE_CODE, type SyncBridge, type SyncDeps, type SyncFileEntry, type SyncToken } from './types';

const AUTH_EXPIRED_DEDUPE_MS = 10_000;
const REFRESH_RETRY_MS = 60_000;

export interface SessionOptions {
  enabled: boolean;
  engineKind: 'web' | 'godot';
}

interface Run {
  cancelled: boolean;
  unlisten: Array<() => void>;
  refreshTimer: ReturnType<typeof setTimeout> | null;
}

export class SyncController {
  readonly store: SyncStore;
  readonly tables = new RequestTables();
  readonly lanes = new PathLanes();
  readonly unwritable = new Set<string>();
  readonly localEdits: LocalEditForwarder;
  private readonly kept: KeptCopyBatcher;
  /** The cloud's files, updated in place; `fileTree` is its published copy. */
  manifest: SyncFileEntry[] = [];
  private manifestIndex = new Map<string, number>();
  changeCounter = 0;
  convergedAt = -1;
  converged = false;
  passNumber = 0;
  streamed = 0;
  /** Paths whose save is being sent, with the hash of the content sent. */
  readonly savingHashes = new Map<string, string>();
  private snapshotStartedAt: number | null = null;
  private treePublishQueued = false;
  private run: Run | null = null;
  /** The browser's own socket client (outside the desktop application only). */
  browser: BrowserSyncSession | null = null;
  private bridgePromise: Promise<SyncBridge> | null = null;
  private lastAuthExpired = -Infinity;
  private pendingStop: Promise<unknown> = Promise.resolve();

  constructor(
    readonly gameId: number | null,
    readonly deps: SyncDeps,
  ) {
    this.store = new SyncStore(initialSyncState(deps.isDesktop));
    this.localEdits = new LocalEditForwarder(this);
    this.kept = new KeptCopyBatcher(deps);
  }

  get gameArg(): string {
    return String(this.gameId);
  }

  native(): Promise<SyncBridge> {
    this.bridgePromise ??= this.deps.bridge();
    return this.bridgePromise;
  }

  get running(): boolean {
    return this.run !== null && !this.run.cancelled;
  }

  // ---- session ---------------------------------------------------------------------

  async start(options: SessionOptions): Promise<void> {
    this.stop();
    const { deps } = this;
    if (!options.enabled || this.gameId === null) {
      this.store.update({ status: 'idle', localMirrorReady: !deps.isDesktop });
      return;
    }
    const run: Run = { cancelled: false, unlisten: [], refreshTimer: null };
    this.run = run;
    if (!deps.isDesktop) {
      this.store.update({ localMirrorReady: true });
      this.browser = this.browserSession(run, this.gameId);
      this.browser.start();
      return;
    }
    this.store.update({ localMirrorReady: false });
    try {
      const bridge = await this.native();
      if (run.cancelled) return;
      this.store.update({ status: 'connecting' });
      const token = await deps.fetchToken(this.gameId);
      for (const name of SYNC_EVENTS) {
        const unlisten = await bridge.listen<unknown>(name, (e) => this.route(run, name, e.payload));
        if (run.cancelled) unlisten();
        else run.unlisten.push(unlisten);
      }
      if (run.cancelled) return;
      await this.pendingStop;
      if (run.cancelled) return;
      await bridge.invoke('start_sync', { gameId: this.gameArg, wsUrl: token.ws_url, engineKind: options.engineKind });
      if (run.cancelled) return;
      this.scheduleRefresh(run, token.expires_at);
    } catch (error) {
      if (run.cancelled) return;
      const message = error instanceof Error ? error.message : String(error);
      deps.log.error('[sync] desktop sync start failed', message);
      this.store.update({ status: 'error', lastError: { code: STARTUP_FAILURE_CODE, message } });
      // The native side may hold a half-started session: stop it so both sides agree.
      this.pendingStop = bridgeCall(this.bridgePromise, 'stop_sync', { gameId: this.gameArg });
      this.onStartFailed?.();
    }
  }

  private browserSession(run: Run, gameId: number): BrowserSyncSession {
    const { deps, store, tables } = this;
    return new BrowserSyncSession(
      {
        gameId,
        fetchToken: deps.fetchToken,
        deliver: (name, payload) => {
          this.route(run, name, payload);
          // Nothing is mirrored in a browser: the list is all there is to wait for.
          if (name === 'sync://snapshot_complete') store.update({ localMirrorReady: true });
        },
        setStatus: (status, lastError) => store.update(lastError ? { status, lastError } : { status }),
        track: (event, props) => deps.track(event, { game_id: gameId, ...props }),
        takeRead: (requestId) => {
          const read = tables.reads.get(requestId);
          if (!read) return null;
          tables.reads.delete(requestId);
          return read;
        },
        log: deps.log,
      },
      deps.browserEnvironment,
    );
  }

  /** Set by the provider: offers "Retry sync" after a failed start. */
  onStartFailed: (() => void) | null = null;

  stop(): void {
    const run = this.run;
    if (!run) return;
    this.run = null;
    run.cancelled = true;
    this.browser?.stop();
    this.browser = null;
    if (run.refreshTimer) clearTimeout(run.refreshTimer);
    for (const unlisten of run.unlisten) unlisten();
    run.unlisten = [];
    this.pendingStop = bridgeCall(this.bridgePromise, 'stop_sync', { gameId: this.gameArg });
  }

  /** Ends everything for good (the provider unmounts or the game changes). */
  dispose(): void {
    this.stop();
    this.kept.dispose();
    this.passNumber += 1; // a running pass stops at its next check
  }

  // ---- token ----------------------------------------------------------------------

  private scheduleRefresh(run: Run, expiresAt: SyncToken['expires_at']): void {
    if (run.refreshTimer) clearTimeout(run.refreshTimer);
    run.refreshTimer = setTimeout(() => void this.refresh(run, 'proactive'), refreshDelayMs(expiresAt, Date.now()));
  }

  async refresh(run: Run, reason: 'proactive' | 'auth_expired'): Promise<void> {
    if (run.cancelled || this.gameId === null) return;
    try {
      const token = await this.deps.fetchToken(this.gameId);
      if (run.cancelled) return;
      const bridge = await this.native();
      await bridge.invoke('update_sync_url', { gameId: this.gameArg, wsUrl: token.ws_url });
      if (run.cancelled) return;
      this.deps.log.info(`[sync] token refreshed (${reason}) for game=${this.gameArg}`);
      this.scheduleRefresh(run, token.expires_at);
    } catch {
      if (run.cancelled) return;
      this.deps.log.warn(`[sync] token refresh failed (${reason})`);
      if (run.refreshTimer) clearTimeout(run.refreshTimer);
      run.refreshTimer = setTimeout(() => void this.refresh(run, reason), REFRESH_RETRY_MS);
    }
  }

  private authExpired(run: Run): void {
    const now = Date.now();
    if (now - this.lastAuthExpired < AUTH_EXPIRED_DEDUPE_MS) return;
    this.lastAuthExpired = now;
    const gameId = this.gameId as number;
    void this.deps
      .ensureHydrated(gameId)
      .catch(() => this.deps.log.warn('[sync] ensure-hydrated before reconnect failed'))
      .then(() => this.refresh(run, 'auth_expired'));
  }

  // ---- events ---------------------------------------------------------------------

  private route(run: Run, name: string, raw: unknown): void {
    if (run.cancelled) return;
    try {
      let payload = (raw ?? {}) as Payload;
      if (this.browser) {
        // The browser's socket belongs to this game alone: its messages come bare.
      } else if (ENVELOPED.has(name)) {
        if (String(payload.game_id) !== this.gameArg) return;
        payload = (payload.payload ?? {}) as Payload;
      } else if (name === 'sync://local_change' || name === 'sync://local_delete') {
        if (String(payload.game_id) !== this.gameArg) return;
      }
      this.handle(run, name, payload);
    } catch (error) {
      this.deps.log.error('[sync] event handler failed', name, error);
    }
  }

  private handle(run: Run, name: string, p: Payload): void {
    const { store, tables, deps } = this;
    const track = (event: string, props: Payload) => deps.track(event, { game_id: this.gameId, ...props });
    switch (name) {
      case 'sync://connected':
        store.update({ status: 'connected' });
        track('sync_connected', { mode: 'desktop' });
        return;
      case 'sync://disconnected':
        store.update({ status: 'disconnected' });
        track('sync_disconnected', { reason: 'normal' });
        return;
      case 'sync://degraded':
        store.update({ status: 'degraded' });
        track('sync_disconnected', { reason: 'degraded' });
        return;
      case 'sync://auth_expired':
        this.authExpired(run);
        return;
      case 'sync://snapshot_start':
        this.resetManifest();
        this.converged = false;
        this.snapshotStartedAt = Date.now();
        this.streamed = 0;
        store.update({ status: 'snapshotting', fileTree: [], localMirrorReady: false, mirrorErrors: null });
        return;
      case 'sync://snapshot_entry': {
        const entry = entryFrom(p);
        if (isProtectedPath(entry.path)) {
          deps.log.debug('[sync] dropping protected snapshot entry', entry.path);
          return;
        }
        this.setManifestEntry(entry);
        this.streamed += 1;
        this.publishTree(false);
        return;
      }
      case 'sync://snapshot_complete':
        this.publishTree(true);
        store.update({ status: 'connected' });
        if (this.snapshotStartedAt !== null) {
          track('sync_snapshot_complete', { file_count: this.streamed, duration_ms: Date.now() - this.snapshotStartedAt });
          this.snapshotStartedAt = null;
        }
        void runMirrorPass(this);
        return;
      case 'sync://patch':
        void applyServerPatch(this, p);
        return;
      case 'sync://delete':
        void applyServerDelete(this, text(p.path));
        return;
      case 'sync://agent_state':
        store.update({ agentState: p.state === 'generating' ? 'generating' : 'idle' });
        return;
      case 'sync://file_content':
        tables.fileContent(text(p.request_id), {
          content: text(p.content),
          encoding: p.encoding === 'base64' ? 'base64' : 'utf-8',
          contentHash: text(p.content_hash),
          size: num(p.size),
          isBinary: p.is_binary === true,
        });
        return;
      case 'sync://file_mirrored':
        tables.fileMirrored(
          text(p.request_id),
          p.ok === true,
          { content: '', encoding: 'base64', contentHash: text(p.content_hash), size: num(p.size), isBinary: true, mirrored: true },
          text(p.error),
        );
        return;
      case 'sync://ack':
        tables.ack(text(p.request_id), typeof p.new_hash === 'string' ? p.new_hash : undefined);
        return;
      case 'sync://conflict':
        tables.conflict(text(p.request_id), {
          server_hash: text(p.server_hash),
          server_size: num(p.server_size),
          server_mtime: num(p.server_mtime),
        });
        return;
      case 'sync://error': {
        const error = { code: text(p.code), message: text(p.message) };
        const id = typeof p.request_id === 'string' ? p.request_id : undefined;
        if (!tables.error(id, error)) store.update({ lastError: error });
        return;
      }
      case 'sync://kept_local_copy':
        this.kept.add(text(p.path));
        return;
      case 'sync://local_change':
        this.localEdits.change(p as unknown as LocalChangePayload);
        return;
      case 'sync://local_delete':
        this.localEdits.remove(p as unknown as LocalDeletePayload);
        return;
    }
  }

  // ---- manifest -------------------------------------------------------------------

  manifestEntry(path: string): SyncFileEntry | undefined {
    const i = this.manifestIndex.get(path);
    return i === undefined ? undefined : this.manifest[i];
  }

  setManifestEntry(entry: SyncFileEntry): void {
    const i = this.manifestIndex.get(entry.path);
    if (i === undefined) {
      this.manifestIndex.set(entry.path, this.manifest.length);
      this.manifest.push(entry);
    } else {
      this.manifest[i] = entry;
    }
  }

  removeManifestEntry(path: string): boolean {
    const i = this.manifestIndex.get(path);
    if (i === undefined) return false;
    this.manifest.splice(i, 1);
    this.manifestIndex = new Map(this.manifest.map((e, n) => [e.path, n]));
    return true;
  }

  private resetManifest(): void {
    this.manifest = [];
    this.manifestIndex = new Map();
  }

  /** Publishes the manifest as `fileTree`: now, or once before the next frame. */
  publishTree(immediate: boolean): void {
    if (immediate) {
      this.treePublishQueued = false;
      this.store.update({ fileTree: this.manifest.slice() });
      return;
    }
    if (this.treePublishQueued) return;
    this.treePublishQueued = true;
    this.deps.nextFrame(() => {
      if (!this.treePublishQueued) return;
      this.treePublishQueued = false;
      this.store.update({ fileTree: this.manifest.slice() });
    });
  }
}

async function bridgeCall(bridge: Promise<SyncBridge> | null, command: string, args: Record<string, unknown>): Promise<void> {
  if (!bridge) return;
  try {
    await (await bridge).invoke(command, args);
  } catch {
    // stopping a session that is not running is not a failure
  }
}
