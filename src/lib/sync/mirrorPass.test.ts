import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SyncController } from './controller';
import { FakeNative, sha, testDeps } from './fakeNative';
import { isPermanentFailure, readWaitMs, runMirrorPass } from './mirrorPass';

const flush = (ms = 0) => vi.advanceTimersByTimeAsync(ms);

async function session(cloud: Record<string, string>, disk: Record<string, string> = {}) {
  const native = new FakeNative('7');
  for (const [p, c] of Object.entries(cloud)) native.cloud.set(p, c);
  for (const [p, c] of Object.entries(disk)) native.disk.set(p, c);
  const deps = testDeps(native);
  const c = new SyncController(7, deps);
  await c.start({ enabled: true, engineKind: 'web' });
  return { native, deps, c };
}

/** Streams the snapshot without completing it, so a test runs the pass itself. */
function streamSnapshot(native: FakeNative) {
  native.emit('sync://snapshot_start', {});
  for (const [path, content] of native.cloud) {
    native.emit('sync://snapshot_entry', { path, size: content.length, mtime: 1, content_hash: sha(content), is_binary: false });
  }
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('mirror pass', () => {
  it('first open writes every cloud file and uploads files that exist only here', async () => {
    const { native, c } = await session({ 'a.ts': 'A', 'src/b.ts': 'B', 'icon.png.import': 'I' }, { 'local.ts': 'L' });
    native.snapshot();
    await flush(10);
    expect(Object.fromEntries(native.disk)).toEqual({ 'a.ts': 'A', 'src/b.ts': 'B', 'icon.png.import': 'I', 'local.ts': 'L' });
    expect(native.cloud.get('local.ts')).toBe('L');
    expect(c.store.get()).toMatchObject({ localMirrorReady: true, mirrorErrors: null, mirrorProgress: null, status: 'connected' });
    expect(native.callsOf('push_local_edit').map((a) => a.path)).toEqual(['local.ts']);
    c.dispose();
  });

  it('first open asks the core two things per file; the folder is hashed in batches of 1,000', async () => {
    const cloud = Object.fromEntries(Array.from({ length: 2_500 }, (_, i) => [`src/f${i}.ts`, `file ${i}`]));
    const { native, c } = await session({ ...cloud, 'icon.png.import': 'I' });
    native.snapshot();
    await flush(1_000);
    expect(c.store.get()).toMatchObject({ localMirrorReady: true, mirrorErrors: null });
    const count = (cmd: string) => native.callsOf(cmd).length;
    expect([count('request_file'), count('write_local_mirror_file'), count('mirror_file_action')]).toEqual([2_501, 2_501, 0]);
    // 3 batches before round 1 and 3 for the verification, and no file asked alone
    expect(native.callsOf('hash_local_mirror_file').map((a) => (a.paths as string[] | undefined)?.length)).toEqual([1_000, 1_000, 501, 1_000, 1_000, 501]);
    c.dispose();
  });

  it.each([
    ['the batch is refused', () => Promise.reject(new Error('command hash_local_mirror_file missing required key path'))],
    ['the batch answers short', () => []],
  ])('when %s, files are asked one by one and a wrong write is still found and repaired', async (_case, batch) => {
    const { native, c } = await session({ 'a.ts': 'A', 'b.ts': 'B', 'icon.png.import': 'I' }, { 'b.ts': 'B' });
    native.handlers.hash_local_mirror_file = (a) => (a.paths ? batch() : undefined);
    let corrupt = true;
    native.handlers.write_local_mirror_file = (a) => {
      if (a.path !== 'a.ts' || !corrupt) return undefined;
      corrupt = false;
      native.disk.set('a.ts', 'torn');
      return { wrote: true, skipped_reason: null };
    };
    native.snapshot();
    await flush(10);
    expect(native.disk.get('a.ts')).toBe('A');
    expect(native.callsOf('mirror_file_action').map((a) => a.path).sort()).toEqual(['a.ts', 'a.ts', 'b.ts', 'icon.png.import']);
    expect(native.callsOf('hash_local_mirror_file').filter((a) => !a.paths).length).toBeGreaterThanOrEqual(3);
    expect(c.store.get()).toMatchObject({ localMirrorReady: true, mirrorErrors: null });
    c.dispose();
  });

  it('the batched verification finds a write that landed wrong, and repairs it once', async () => {
    const { native, c } = await session({ 'a.ts': 'A', 'b.ts': 'B' });
    let writes = 0;
    native.handlers.write_local_mirror_file = (a) => {
      if (a.path !== 'a.ts') return undefined;
      writes += 1;
      native.disk.set('a.ts', writes === 1 ? 'torn' : (a.content as string));
      return { wrote: true, skipped_reason: null };
    };
    native.snapshot();
    await flush(10);
    expect(writes).toBe(2);
    expect(native.disk.get('a.ts')).toBe('A');
    expect(native.callsOf('hash_local_mirror_file').flatMap((a) => (a.paths ? [] : [a.path]))).toEqual(['a.ts']);
    expect(c.store.get()).toMatchObject({ localMirrorReady: true, mirrorErrors: null });
    c.dispose();
  });

  it('an empty manifest converges without showing progress', async () => {
    const { native, c } = await session({});
    const seen: unknown[] = [];
    c.store.subscribe(() => seen.push(c.store.get().mirrorProgress));
    native.snapshot();
    await flush(10);
    expect(seen.every((p) => p === null)).toBe(true);
    expect(c.store.get().localMirrorReady).toBe(true);
    c.dispose();
  });

  it('retries passing failures after 500 ms and 1,000 ms', async () => {
    const { native, c } = await session({ 'a.ts': 'A' });
    let failures = 2;
    const times: number[] = [];
    native.handlers.request_file = (a) => {
      times.push(Date.now());
      if (failures-- > 0) {
        native.later('sync://error', { request_id: a.requestId, code: 'network', message: 'reset' });
        return null;
      }
      return undefined;
    };
    streamSnapshot(native);
    const pass = runMirrorPass(c);
    await flush(2_000);
    expect(await pass).toBe(true);
    expect(times[1] - times[0]).toBeGreaterThanOrEqual(500);
    expect(times[2] - times[1]).toBeGreaterThanOrEqual(1_000);
    expect(native.disk.get('a.ts')).toBe('A');
    c.dispose();
  });

  it('a permanent failure is not retried, is repaired once, and ends in mirrorErrors', async () => {
    const { native, c } = await session({ 'gone.ts': 'G', 'ok.ts': 'O' });
    streamSnapshot(native);
    native.cloud.delete('gone.ts'); // the listed file answers not_found
    const pass = runMirrorPass(c);
    await flush(5_000);
    expect(await pass).toBe(false);
    expect(native.callsOf('request_file').filter((a) => a.path === 'gone.ts')).toHaveLength(2);
    expect(c.store.get()).toMatchObject({ mirrorErrors: ['gone.ts'], localMirrorReady: false, mirrorProgress: null });
    expect(c.converged).toBe(false);
    c.dispose();
  });

  it('uploads a file changed only here instead of fetching it', async () => {
    const { native, c } = await session({ 'a.ts': 'A' }, { 'a.ts': 'mine' });
    native.synced.set('a.ts', sha('A'));
    native.snapshot();
    await flush(10);
    expect(native.cloud.get('a.ts')).toBe('mine');
    expect(native.callsOf('request_file')).toHaveLength(0);
    expect(c.manifestEntry('a.ts')?.contentHash).toBe(sha('mine'));
    expect(c.store.get().localMirrorReady).toBe(true);
    c.dispose();
  });

  it.each([
    ['a save of it still waits for its answer', (c: SyncController) => void c.savingHashes.set('a.ts', sha('mine'))],
    ['it was written while the pass asked about it', (c: SyncController) => void c.lanes.bump('a.ts')],
  ])('a file changed here is not uploaded by the pass when %s', async (_, meanwhile) => {
    const { native, c } = await session({ 'a.ts': 'A' }, { 'a.ts': 'mine' });
    native.synced.set('a.ts', sha('A'));
    native.handlers.mirror_file_action = () => {
      meanwhile(c);
      return undefined;
    };
    native.snapshot();
    await flush(10);
    expect(native.callsOf('push_local_edit')).toHaveLength(0);
    expect(native.callsOf('request_file')).toHaveLength(0);
    expect(native.disk.get('a.ts')).toBe('mine');
    c.dispose();
  });

  it('counts an existing .import file as in line whatever its content', async () => {
    const { native, c } = await session({ 'icon.png.import': 'cloud' }, { 'icon.png.import': 'local' });
    native.snapshot();
    await flush(10);
    expect(native.disk.get('icon.png.import')).toBe('local');
    expect(c.store.get().localMirrorReady).toBe(true);
    c.dispose();
  });

  it('a newer pass supersedes the running one', async () => {
    const { native, c } = await session({ 'a.ts': 'A' });
    let hold = true;
    native.handlers.request_file = () => (hold ? null : undefined);
    streamSnapshot(native);
    const first = runMirrorPass(c);
    await flush(10);
    hold = false;
    const second = runMirrorPass(c);
    await flush(31_000);
    expect(await first).toBe(false);
    expect(await second).toBe(true);
    c.dispose();
  });

  it.each([
    ['not_found: no such file', true],
    ['invalid_path: ..', true],
    ['get_file timed out', false],
    ['network: reset', false],
  ])('%j is permanent: %s', (message, permanent) => expect(isPermanentFailure(message)).toBe(permanent));

  it.each([
    [20_000_000, 600_000],
    [1_000_000, 30_000],
    [8_388_608, 30_000],
  ])('a file of %i bytes waits %i ms', (size, wait) => expect(readWaitMs(size)).toBe(wait));
});
