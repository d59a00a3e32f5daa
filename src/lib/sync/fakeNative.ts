// A scripted stand-in for the native side in unit tests: an in-memory mirror folder and
// cloud, the commands the provider calls, and events pushed the way the bridge does.
// Only test files import it.
import { createHash } from 'node:crypto';
import type { NativeEvent } from '../desktop/nativeBridge';
import { ENVELOPED } from './events';
import type { SyncBridge, SyncDeps } from './types';

export const sha = (text: string) => createHash('sha256').update(text).digest('hex');

type Handler = (args: Record<string, unknown>) => unknown;

export class FakeNative implements SyncBridge {
  readonly gameId: string;
  readonly disk = new Map<string, string>();
  readonly cloud = new Map<string, string>();
  readonly synced = new Map<string, string>();
  readonly calls: Array<{ cmd: string; args: Record<string, unknown> }> = [];
  readonly listenOrder: string[] = [];
  private readonly listeners = new Map<string, Set<(e: NativeEvent<unknown>) => void>>();
  /** Per-command overrides; return undefined to fall through to the default. */
  readonly handlers: Record<string, Handler> = {};
  /** Whether the page may leave fetching and writing a file to the core. */
  fetchesIntoMirror = false;

  constructor(gameId = '7') {
    this.gameId = gameId;
  }

  listenerCount(): number {
    let n = 0;
    for (const set of this.listeners.values()) n += set.size;
    return n;
  }

  callsOf(cmd: string) {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }

  listen<T>(event: string, handler: (e: NativeEvent<T>) => void) {
    this.listenOrder.push(event);
    const set = this.listeners.get(event) ?? new Set();
    this.listeners.set(event, set);
    const h = handler as (e: NativeEvent<unknown>) => void;
    set.add(h);
    return Promise.resolve(() => void set.delete(h));
  }

  /** Delivers an event; per-game events get their envelope unless `raw` is set. */
  emit(event: string, payload: Record<string, unknown> = {}, raw = false): void {
    const wrapped = ENVELOPED.has(event) && !raw ? { game_id: this.gameId, payload } : payload;
    for (const h of [...(this.listeners.get(event) ?? [])]) h({ event, payload: wrapped });
  }

  /** Answers later, like the session does. */
  later(event: string, payload: Record<string, unknown>): void {
    setTimeout(() => this.emit(event, payload), 0);
  }

  async invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    this.calls.push({ cmd, args });
    const override = this.handlers[cmd];
    if (override) {
      const result = await override(args);
      if (result !== undefined) return result as T;
    }
    return this.defaultAnswer(cmd, args) as T;
  }

  private defaultAnswer(cmd: string, a: Record<string, unknown>): unknown {
    const path = a.path as string;
    switch (cmd) {
      case 'request_file': {
        const content = this.cloud.get(path);
        if (content === undefined)
          this.later('sync://error', { request_id: a.requestId, code: 'not_found', message: `no such file: ${path}` });
        else
          this.later('sync://file_content', {
            request_id: a.requestId,
            path,
            content,
            encoding: 'utf-8',
            content_hash: sha(content),
            size: content.length,
            is_binary: false,
            truncated: false,
          });
        return null;
      }
      case 'fetch_local_mirror_file': {
        const content = this.cloud.get(path);
        if (content === undefined) throw new Error(`not_found: no such file: ${path}`);
        if (sha(content) !== a.cloudHash) return { wrote: false, skipped_reason: 'stale', content_hash: null };
        this.disk.set(path, content);
        this.synced.set(path, sha(content));
        return { wrote: true, skipped_reason: null, content_hash: sha(content) };
      }
      case 'write_local_mirror_file':
        this.disk.set(path, a.content as string);
        this.synced.set(path, a.contentHash as string);
        return { wrote: true, skipped_reason: null };
      case 'mirror_file_action': {
        const local = this.disk.get(path);
        if (local === undefined) return { action: 'download', local_size: 0 };
        if (sha(local) === a.cloudHash) return { action: 'in_sync', local_size: local.length };
        const synced = this.synced.get(path);
        if (!synced || synced === sha(local)) return { action: 'download', local_size: local.length };
        return { action: synced === a.cloudHash ? 'upload' : 'download', local_size: local.length };
      }
      case 'hash_local_mirror_file': {
        const hashOf = (p: string) => {
          const local = this.disk.get(p);
          return local === undefined ? null : sha(local);
        };
        return Array.isArray(a.paths) && a.path === undefined ? (a.paths as string[]).map(hashOf) : hashOf(path);
      }
      case 'new_local_files': {
        const known = new Set(a.cloudPaths as string[]);
        return [...this.disk.keys()]
          .filter((p) => !known.has(p))
          .sort()
          .map((p) => ({ path: p, size: this.disk.get(p)!.length }));
      }
      case 'read_local_file': {
        const local = this.disk.get(path);
        if (local === undefined) throw new Error(`${path} does not exist locally`);
        return { path, content: local, encoding: 'utf-8', content_hash: sha(local), size: local.length, is_binary: false };
      }
      case 'push_local_edit': {
        const content = a.content as string;
        this.disk.set(path, content);
        const current = this.cloud.get(path);
        if (a.expectedHash !== null && a.expectedHash !== (current === undefined ? '' : sha(current))) {
          this.later('sync://conflict', {
            request_id: a.requestId,
            path,
            server_hash: current === undefined ? '' : sha(current),
            server_size: 0,
            server_mtime: 0,
          });
        } else {
          this.cloud.set(path, content);
          this.synced.set(path, sha(content));
          this.later('sync://ack', { request_id: a.requestId, path, new_hash: sha(content) });
        }
        return null;
      }
      case 'push_local_file_raw': {
        const local = this.disk.get(path) ?? '';
        this.cloud.set(path, local);
        return sha(local);
      }
      case 'delete_local_file':
        this.disk.delete(path);
        this.cloud.delete(path);
        this.later('sync://ack', { request_id: a.requestId, path });
        return null;
      case 'delete_local_mirror_file':
        this.disk.delete(path);
        return null;
      default:
        return null;
    }
  }

  /** Sends a snapshot of the cloud as it is. */
  snapshot(): void {
    this.emit('sync://snapshot_start', { game_name: 'Game', protocol_version: 1, total_entries: this.cloud.size });
    for (const [path, content] of this.cloud) {
      this.emit('sync://snapshot_entry', { path, size: content.length, mtime: 1, content_hash: sha(content), is_binary: false });
    }
    this.emit('sync://snapshot_complete', {});
  }
}

export interface TestDeps extends SyncDeps {
  tracked: Array<[string, Record<string, unknown>]>;
  toasts: Array<{ text: string; action?: { label: string; onClick: () => void } }>;
  tokens: number;
}

export function testDeps(native: FakeNative, overrides: Partial<SyncDeps> = {}): TestDeps {
  const deps: TestDeps = {
    isDesktop: true,
    bridge: () => Promise.resolve(native),
    fetchToken: () => {
      deps.tokens += 1;
      return Promise.resolve({
        ws_url: `ws://127.0.0.1:1/sync/${native.gameId}?token=t${deps.tokens}`,
        expires_at: Date.now() / 1000 + 100,
      });
    },
    ensureHydrated: () => Promise.resolve(null),
    readFileFromApi: () => Promise.resolve({ lines: ['from', 'api'], size_bytes: 8, binary: false }),
    saveFileOnApi: () => Promise.resolve({ new_hash: 'h', size: 1 }),
    createFolderOnApi: () => Promise.resolve(null),
    track: (name, props) => deps.tracked.push([name, props]),
    toast: (text, options) => deps.toasts.push({ text, action: options.action }),
    text: (_key, fallback, vars) => fallback.replace(/\{\{(\w+)\}\}/g, (_m, k: string) => String(vars?.[k] ?? '')),
    log: { debug: () => {}, info: () => {}, warn: () => {}, error: () => {} },
    nextFrame: (fn) => setTimeout(fn, 16),
    tracked: [],
    toasts: [],
    tokens: 0,
    ...overrides,
  };
  return deps;
}
