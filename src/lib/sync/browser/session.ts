// The sync protocol's own client, for a studio running in an ordinary browser: one
// socket per run (new token, new socket, subscribe, snapshot), the server's messages
// handed to the controller as the desktop session's events would be, reconnects on the
// ladder (held while the tab is hidden), and file-reference downloads.
import type { FileReadResult, SyncToken } from '../types';
import { EDITOR_MAX_BYTES } from '../types';
import { downloadUrl } from './fileRef';
import { nextDelay, type Ladder } from './reconnect';

export const WEB_STARTUP_FAILURE_CODE = 'web_init_failed';
const BASE64_SLICE = 32_768;
// The socket's ready states (named here so that any socket implementation will do).
const OPEN = 1;
const CLOSING = 2;
const CLOSED = 3;

export class SyncNotConnectedError extends Error {
  constructor() {
    super('Sync WebSocket is not connected');
    this.name = 'SyncNotConnectedError';
  }
}

export class FileDownloadError extends Error {
  constructor(readonly status: number) {
    super(`HTTP ${status}`);
    this.name = 'FileDownloadError';
  }
}

/** Messages handed on as the events of the same names. */
const DELIVERED = new Set([
  'snapshot_start',
  'snapshot_entry',
  'snapshot_complete',
  'patch',
  'delete',
  'agent_state',
  'file_content',
  'ack',
  'conflict',
  'error',
]);

/** What the session needs from the controller. */
export interface SessionHost {
  gameId: number;
  fetchToken: (gameId: number) => Promise<SyncToken>;
  deliver: (event: string, payload: Record<string, unknown>) => void;
  setStatus: (status: 'connecting' | 'disconnected' | 'error', lastError?: { code: string; message: string }) => void;
  track: (event: string, props: Record<string, unknown>) => void;
  /** The pending read of a request id, taken; null when none waits for it. */
  takeRead: (requestId: string) => { resolve: (r: FileReadResult) => void; reject: (e: Error) => void } | null;
  log: Pick<Console, 'info' | 'warn'>;
}

export interface SessionEnvironment {
  openSocket: (url: string) => WebSocket;
  fetch: typeof fetch;
  random: () => number;
  document: Pick<Document, 'visibilityState' | 'addEventListener' | 'removeEventListener'>;
}

const defaultEnvironment = (): SessionEnvironment => ({
  openSocket: (url) => new WebSocket(url),
  fetch: (...args) => fetch(...args),
  random: Math.random,
  document: globalThis.document,
});

export function base64Of(bytes: Uint8Array): string {
  let binary = '';
  for (let at = 0; at < bytes.length; at += BASE64_SLICE) {
    binary += String.fromCharCode(...bytes.subarray(at, at + BASE64_SLICE));
  }
  return btoa(binary);
}

export class BrowserSyncSession {
  private socket: WebSocket | null = null;
  private wsUrl = '';
  private openedAt = 0;
  private readonly ladder: Ladder = { index: 0 };
  private timer: ReturnType<typeof setTimeout> | null = null;
  private onVisible: (() => void) | null = null;
  private runNumber = 0;
  private runs = 0;
  private stopped = false;
  private readonly env: SessionEnvironment;

  constructor(
    private readonly host: SessionHost,
    env: Partial<SessionEnvironment> = {},
  ) {
    this.env = { ...defaultEnvironment(), ...env };
  }

  get isOpen(): boolean {
    return this.socket !== null && this.socket.readyState === OPEN;
  }

  send(message: Record<string, unknown>): void {
    if (!this.socket || !this.isOpen) throw new SyncNotConnectedError();
    this.socket.send(JSON.stringify(message));
  }

  start(): void {
    this.stopped = false;
    void this.run();
  }

  /** A full new run at once, the ladder from its first rung. */
  reconnect(): void {
    this.ladder.index = 0;
    this.endRun();
    void this.run();
  }

  stop(): void {
    this.stopped = true;
    this.endRun();
  }

  private endRun(): void {
    this.runNumber += 1; // answers for the old socket are dropped
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    if (this.onVisible) this.env.document.removeEventListener('visibilitychange', this.onVisible);
    this.onVisible = null;
    const socket = this.socket;
    this.socket = null;
    if (socket && socket.readyState !== CLOSED && socket.readyState !== CLOSING) socket.close();
  }

  private async run(): Promise<void> {
    this.endRun();
    const run = this.runNumber;
    const alive = () => !this.stopped && run === this.runNumber;
    const isRetry = this.runs > 0;
    this.runs += 1;
    this.host.setStatus('connecting');
    let socket: WebSocket;
    try {
      const token = await this.host.fetchToken(this.host.gameId);
      if (!alive()) return;
      socket = this.env.openSocket(token.ws_url);
      this.wsUrl = token.ws_url;
    } catch (error) {
      if (!alive()) return;
      this.host.setStatus('error', { code: WEB_STARTUP_FAILURE_CODE, message: error instanceof Error ? error.message : String(error) });
      this.schedule();
      return;
    }
    this.socket = socket;
    this.openedAt = 0;
    let reported = false;
    const lost = (status: 'disconnected' | 'error') => {
      if (!alive()) return;
      // A socket reports once; a retry that never opened stays quiet.
      if (!reported && (this.openedAt > 0 || !isRetry)) {
        reported = true;
        this.host.setStatus(status);
        this.host.track('sync_disconnected', { reason: status === 'error' ? 'error' : 'normal' });
      }
      this.schedule();
    };
    socket.onopen = () => {
      if (!alive()) return;
      this.openedAt = Date.now();
      socket.send(JSON.stringify({ type: 'subscribe', protocol_version: 1 }));
      this.host.track('sync_connected', { mode: 'web' });
    };
    socket.onmessage = (event) => {
      if (alive() && typeof event.data === 'string') this.onFrame(event.data);
    };
    socket.onclose = () => lost('disconnected');
    socket.onerror = () => lost('error');
  }

  private schedule(): void {
    if (this.stopped || this.timer) return;
    const delay = nextDelay(this.ladder, Date.now(), this.openedAt, this.env.random);
    this.timer = setTimeout(() => {
      this.timer = null;
      if (this.env.document.visibilityState !== 'hidden') {
        void this.run();
        return;
      }
      // Hidden tabs wait; showing the tab starts the run at once.
      const onVisible = () => {
        if (this.env.document.visibilityState === 'hidden') return;
        this.env.document.removeEventListener('visibilitychange', onVisible);
        this.onVisible = null;
        void this.run();
      };
      this.onVisible = onVisible;
      this.env.document.addEventListener('visibilitychange', onVisible);
    }, delay);
  }

  private onFrame(data: string): void {
    let message: unknown;
    try {
      message = JSON.parse(data);
    } catch {
      return;
    }
    if (!message || typeof message !== 'object') return;
    const m = message as Record<string, unknown>;
    if (m.type === 'resync') {
      this.host.log.info('[sync] resync ordered by server — re-bootstrapping');
      this.reconnect();
      return;
    }
    if (m.type === 'file_ref') {
      void this.fileRef(m);
      return;
    }
    if (typeof m.type === 'string' && DELIVERED.has(m.type)) this.host.deliver(`sync://${m.type}`, m);
  }

  private async fileRef(m: Record<string, unknown>): Promise<void> {
    const read = this.host.takeRead(String(m.request_id ?? ''));
    if (!read) return;
    const size = typeof m.size === 'number' ? m.size : 0;
    const contentHash = typeof m.content_hash === 'string' ? m.content_hash : '';
    const held: FileReadResult = { content: '', encoding: 'base64', contentHash, size, isBinary: true, mirrored: true };
    if (size > EDITOR_MAX_BYTES || !this.wsUrl) {
      read.resolve(held);
      return;
    }
    try {
      const response = await this.env.fetch(downloadUrl(this.wsUrl, String(m.url ?? '')));
      if (!response.ok) throw new FileDownloadError(response.status);
      const content = base64Of(new Uint8Array(await response.arrayBuffer()));
      read.resolve({ ...held, content, mirrored: false });
    } catch (error) {
      read.reject(error instanceof Error ? error : new Error(String(error)));
    }
  }
}
