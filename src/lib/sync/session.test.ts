import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SyncController } from './controller';
import { SYNC_EVENTS } from './events';
import { FakeNative, sha, testDeps } from './fakeNative';
import { keptFilesText } from './keptCopies';
import { refreshDelayMs } from './tokenRefresh';

const flush = (ms = 0) => vi.advanceTimersByTimeAsync(ms);

function started(gameId = 7, overrides = {}) {
  const native = new FakeNative(String(gameId));
  const deps = testDeps(native, overrides);
  const c = new SyncController(gameId, deps);
  return { native, deps, c };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-06-01T10:00:00Z'));
});
afterEach(() => vi.useRealTimers());

describe('token refresh timing', () => {
  const now = Date.parse('2026-06-01T10:00:00Z');
  it.each([
    ['100 s away', now / 1000 + 100, 80_000],
    ['30 s away', now / 1000 + 30, 60_000],
    ['already past', now / 1000 - 5, 60_000],
    ['absent', undefined, 720_000],
    ['a date text 100 s away', new Date(now + 100_000).toISOString(), 80_000],
  ])('expiry %s refreshes after %i ms', (_what, expiry, delay) => {
    expect(refreshDelayMs(expiry as number | string | undefined, now)).toBe(delay);
  });

  it('refreshes proactively, and retries a failed refresh after a minute', async () => {
    let failNext = false;
    const { native, deps, c } = started(7, {});
    const fetchToken = deps.fetchToken;
    deps.fetchToken = (id) => (failNext ? Promise.reject(new Error('down')) : fetchToken(id));
    await c.start({ enabled: true, engineKind: 'web' });
    expect(native.callsOf('start_sync')).toEqual([{ gameId: '7', wsUrl: 'ws://127.0.0.1:1/sync/7?token=t1', engineKind: 'web' }]);
    failNext = true;
    await flush(80_000);
    expect(native.callsOf('update_sync_url')).toHaveLength(0);
    failNext = false;
    await flush(60_000);
    expect(native.callsOf('update_sync_url')).toEqual([{ gameId: '7', wsUrl: 'ws://127.0.0.1:1/sync/7?token=t2' }]);
    c.dispose();
  });
});

describe('session start and end', () => {
  it('registers the listeners in their fixed order before start_sync', async () => {
    const { native, c } = started();
    await c.start({ enabled: true, engineKind: 'godot' });
    expect(native.listenOrder).toEqual([...SYNC_EVENTS]);
    expect(native.calls.map((x) => x.cmd)).toEqual(['start_sync']);
    c.stop();
    expect(native.listenerCount()).toBe(0);
    await flush();
    expect(native.callsOf('stop_sync')).toEqual([{ gameId: '7' }]);
  });

  it('leaving while the token request runs starts nothing and leaves no listener', async () => {
    let release!: () => void;
    const { native, deps, c } = started();
    const fetchToken = deps.fetchToken;
    deps.fetchToken = (id) => new Promise((r) => (release = () => r(fetchToken(id))));
    const run = c.start({ enabled: true, engineKind: 'web' });
    await flush();
    expect(c.store.get().status).toBe('connecting');
    c.stop();
    release();
    await run;
    await flush();
    expect(native.callsOf('start_sync')).toHaveLength(0);
    expect(native.listenerCount()).toBe(0);
  });

  it('a refused start_sync stops the native session too and offers a retry', async () => {
    const { native, c } = started();
    native.handlers.start_sync = () => Promise.reject(new Error('Game 7 is not linked to a local folder'));
    let offered = 0;
    c.onStartFailed = () => (offered += 1);
    await c.start({ enabled: true, engineKind: 'web' });
    await flush();
    expect(c.store.get().status).toBe('error');
    expect(c.store.get().lastError).toEqual({ code: 'desktop_sync_init_failed', message: 'Game 7 is not linked to a local folder' });
    expect(native.callsOf('stop_sync')).toEqual([{ gameId: '7' }]);
    expect(offered).toBe(1);
  });

  it('is idle without enabled, and ready at once in a browser, where it opens its own socket', async () => {
    const { c } = started();
    await c.start({ enabled: false, engineKind: 'web' });
    expect(c.store.get()).toMatchObject({ status: 'idle', localMirrorReady: false });
    const browser = started(7, { isDesktop: false, fetchToken: () => new Promise(() => {}) });
    await browser.c.start({ enabled: true, engineKind: 'web' });
    expect(browser.c.store.get()).toMatchObject({ status: 'connecting', localMirrorReady: true });
    browser.c.stop();
  });
});

describe('event routing', () => {
  it('takes envelopes of its own game only, comparing ids as text', async () => {
    const { native, c } = started(42);
    await c.start({ enabled: true, engineKind: 'web' });
    native.emit('sync://agent_state', { game_id: 42, payload: { state: 'generating' } }, true);
    expect(c.store.get().agentState).toBe('generating');
    native.emit('sync://agent_state', { game_id: 43, payload: { state: 'idle' } }, true);
    expect(c.store.get().agentState).toBe('generating');
    native.emit('sync://connected', { game_id: 'other' });
    expect(c.store.get().status).toBe('connected');
    c.dispose();
  });

  it('an error no table claims becomes lastError', async () => {
    const { native, c } = started();
    await c.start({ enabled: true, engineKind: 'web' });
    native.emit('sync://error', { request_id: 'req-unknown', code: 'boom', message: 'went wrong' });
    expect(c.store.get().lastError).toEqual({ code: 'boom', message: 'went wrong' });
    c.dispose();
  });

  it('drops protected snapshot entries and publishes the list once per frame', async () => {
    const { native, c } = started();
    await c.start({ enabled: true, engineKind: 'web' });
    native.emit('sync://snapshot_start', {});
    let publishes = 0;
    const off = c.store.subscribe(() => (publishes += 1));
    for (const path of ['a.ts', '.git/config', 'b.ts', 'node_modules/x.js']) {
      native.emit('sync://snapshot_entry', { path, size: 1, mtime: 1, content_hash: 'h', is_binary: false });
    }
    expect(c.store.get().fileTree).toEqual([]);
    await flush(16);
    expect(publishes).toBe(1);
    expect(c.store.get().fileTree.map((e) => e.path)).toEqual(['a.ts', 'b.ts']);
    off();
    c.dispose();
  });

  it('two auth_expired within 10 s give one hydrate and one refresh; a third after 12 s another', async () => {
    const hydrated: number[] = [];
    const { native, c } = started(7, { ensureHydrated: (id: number) => (hydrated.push(id), Promise.resolve(null)) });
    await c.start({ enabled: true, engineKind: 'web' });
    native.emit('sync://auth_expired', { game_id: '7' });
    await flush(3_000);
    native.emit('sync://auth_expired', { game_id: '7' });
    await flush(9_000);
    native.emit('sync://auth_expired', { game_id: '7' });
    await flush();
    expect(hydrated).toEqual([7, 7]);
    expect(native.callsOf('update_sync_url').map((a) => a.wsUrl)).toEqual([
      'ws://127.0.0.1:1/sync/7?token=t2',
      'ws://127.0.0.1:1/sync/7?token=t3',
    ]);
    c.dispose();
  });
});

describe('outside edits', () => {
  // The event carries the size the watcher saw; the content read back is small.
  async function withFile(size: number) {
    const s = started();
    await s.c.start({ enabled: true, engineKind: 'web' });
    s.native.disk.set('big.bin', 'bytes');
    s.native.emit('sync://local_change', { game_id: '7', path: 'big.bin', size, content_hash: sha('bytes'), kind: 'modify' });
    await flush();
    return s;
  }

  it.each([
    [8_388_608, ['read_local_file', 'push_local_edit']],
    [8_388_609, ['push_local_file_raw']],
  ])('a change of %i bytes goes up by %j', async (size, commands) => {
    const { native, c } = await withFile(size);
    expect(native.calls.map((x) => x.cmd).filter((x) => x !== 'start_sync')).toEqual(commands);
    c.dispose();
  });

  it('a file that grew past the cap after its event goes up raw', async () => {
    const s = started();
    await s.c.start({ enabled: true, engineKind: 'web' });
    s.native.handlers.read_local_file = () => Promise.reject(new Error('file_too_large'));
    s.native.emit('sync://local_change', { game_id: '7', path: 'grown.bin', size: 10, content_hash: 'h', kind: 'modify' });
    await flush();
    expect(s.native.callsOf('push_local_file_raw')).toEqual([{ gameId: '7', path: 'grown.bin', expectedHash: null }]);
    s.c.dispose();
  });

  it('edits v1, v2, v3 in quick succession end as v3 with no older content pushed after it', async () => {
    const { native, c } = started();
    await c.start({ enabled: true, engineKind: 'web' });
    for (const v of ['v1', 'v2', 'v3']) {
      native.disk.set('main.ts', v);
      native.emit('sync://local_change', { game_id: '7', path: 'main.ts', size: 2, content_hash: sha(v), kind: 'modify' });
    }
    await flush(100);
    const pushed = native.callsOf('push_local_edit').map((a) => a.content);
    expect(pushed).toEqual(['v3']);
    expect(native.cloud.get('main.ts')).toBe('v3');
    c.dispose();
  });

  it('forwards deletes, and never protected paths', async () => {
    const { native, c } = started();
    await c.start({ enabled: true, engineKind: 'web' });
    native.emit('sync://local_change', { game_id: '7', path: '.git/index', size: 1, content_hash: 'h' });
    native.emit('sync://local_delete', { game_id: '7', path: 'node_modules/a.js' });
    native.emit('sync://local_delete', { game_id: '7', path: 'old.ts' });
    await flush();
    expect(native.calls.map((x) => x.cmd).filter((x) => x !== 'start_sync')).toEqual(['delete_local_file']);
    expect(native.callsOf('delete_local_file')[0]).toMatchObject({ path: 'old.ts', expectedHash: null });
    c.dispose();
  });
});

describe('kept local copies', () => {
  it.each([
    [['a.ts', 'b.ts', 'c.ts'], 'a.ts, b.ts, c.ts'],
    [['a', 'b', 'c', 'd', 'e'], 'a, b, c +2'],
  ])('names %j as %j', (paths, text) => expect(keptFilesText(paths)).toBe(text));

  it('batches copies within 1.5 s into one toast', async () => {
    const { native, deps, c } = started();
    await c.start({ enabled: true, engineKind: 'web' });
    for (const p of ['a.ts', 'b.ts', 'a.ts', 'c.ts']) {
      native.emit('sync://kept_local_copy', { path: p, copy_path: `${p}.local-1` });
      await flush(300);
    }
    expect(deps.toasts).toHaveLength(0);
    await flush(1_000);
    expect(deps.toasts.map((t) => t.text)).toEqual([
      "a.ts, b.ts, c.ts: this computer's copy didn't match the cloud. The cloud copy is now in your folder, and yours is kept beside it with \u201c.local-\u201d and the time added to the name.",
    ]);
    c.dispose();
  });
});
