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
    expect(native.callsOf('hash_local_mirror_file').map((a) => (a.paths as string[] | undefined)?.length)).toEqual([
      1_000, 1_000, 501, 1_000, 1_000, 501,
    ]);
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
    expect(
      native
        .callsOf('mirror_file_action')
        .map((a) => a.path)
        .sort(),
    ).toEqual(['a.ts', 'a.ts', 'b.ts', 'icon.png.import']);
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
    [
      'the cloud took a save of it since the pass listed it',
      (c: SyncController) => void c.setManifestEntry({ ...c.manifestEntry('a.ts')!, contentHash: sha('mine') }),
    ],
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

  it("a file the pass would upload is left alone when the cloud's own content reached the disk before the read", async () => {
    const { native, c } = await session({ 'a.ts': 'A' }, { 'a.ts': 'mine' });
    native.synced.set('a.ts', sha('A'));
    native.handlers.mirror_file_action = () => {
      // asked while the disk held this computer's edit; a fetch of the cloud's copy lands next
      native.disk.set('a.ts', 'A');
      return { action: 'upload', local_size: 4 };
    };
    native.snapshot();
    await flush(10);
    expect(native.callsOf('push_local_edit')).toHaveLength(0);
    expect(native.disk.get('a.ts')).toBe('A');
    expect(native.cloud.get('a.ts')).toBe('A');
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

describe('mirror pass with the core fetching into the folder', () => {
  interface Case {
    name: string;
    cloud: Record<string, string>;
    disk?: Record<string, string>;
    /** Scripts the fake core before the snapshot. */
    script?: (native: FakeNative, c: SyncController) => void;
    disk_after: Record<string, string>;
    mirrorErrors?: string[] | null;
    /** Calls of each command for the files (the folder's batch hashes aside). */
    calls: Partial<Record<'fetch' | 'request' | 'write' | 'hashOne' | 'action', number>>;
  }

  const cases: Case[] = [
    {
      name: 'every file is fetched and written by one core call, none of its content on the bridge',
      cloud: { 'a.ts': 'A', 'src/b.ts': 'B', 'icon.png.import': 'I' },
      disk_after: { 'a.ts': 'A', 'src/b.ts': 'B', 'icon.png.import': 'I' },
      calls: { fetch: 3, request: 0, write: 0, hashOne: 0 },
    },
    {
      name: 'content refused as stale is found by the verification and fetched again; the repair trusts the hash the core wrote',
      cloud: { 'a.ts': 'A' },
      script: (native) => {
        let first = true;
        native.handlers.fetch_local_mirror_file = () =>
          first ? ((first = false), { wrote: false, skipped_reason: 'stale', content_hash: null }) : undefined;
      },
      disk_after: { 'a.ts': 'A' },
      calls: { fetch: 2, request: 0, write: 0, hashOne: 0 },
    },
    {
      name: "a file the cloud sends by reference goes the page's own road",
      cloud: { 'a.ts': 'A' },
      script: (native) => {
        native.handlers.fetch_local_mirror_file = () => ({ wrote: false, skipped_reason: 'by_reference', content_hash: null });
      },
      disk_after: { 'a.ts': 'A' },
      calls: { fetch: 1, request: 1, write: 1 },
    },
    {
      name: 'a name the disk refuses is passed over for good',
      cloud: { 'CON.ts': 'C', 'a.ts': 'A' },
      script: (native) => {
        native.handlers.fetch_local_mirror_file = (a) =>
          a.path === 'CON.ts' ? { wrote: false, skipped_reason: 'unsupported_name', content_hash: null } : undefined;
      },
      disk_after: { 'a.ts': 'A' },
      calls: { fetch: 2, request: 0 },
    },
    {
      name: 'a permanent failure is tried once in the rounds and once in the repair',
      cloud: { 'a.ts': 'A', 'gone.ts': 'G' },
      script: (native) => {
        native.handlers.fetch_local_mirror_file = (a) => {
          if (a.path === 'gone.ts') throw new Error('not_found: no such file: gone.ts');
          return undefined;
        };
      },
      disk_after: { 'a.ts': 'A' },
      mirrorErrors: ['gone.ts'],
      calls: { fetch: 3, request: 0 },
    },
    {
      name: 'a path written since the step began is not asked for at all',
      cloud: { 'a.ts': 'A' },
      disk: { 'a.ts': 'mine' },
      script: (native, c) => {
        let once = true;
        native.handlers.mirror_file_action = () => {
          if (once) c.lanes.bump('a.ts'); // a save or an outside edit lands meanwhile
          once = false;
          return undefined;
        };
      },
      // the verification still finds the folder off and the repair brings the cloud's copy
      disk_after: { 'a.ts': 'A' },
      calls: { action: 2, fetch: 1, request: 0 },
    },
  ];

  it.each(cases.map((k) => [k.name, k] as const))('%s', async (_name, k) => {
    const { native, c } = await session(k.cloud, k.disk);
    native.fetchesIntoMirror = true;
    k.script?.(native, c);
    native.snapshot();
    await flush(5_000);
    expect(Object.fromEntries(native.disk)).toEqual(k.disk_after);
    expect(c.store.get().mirrorErrors).toEqual(k.mirrorErrors ?? null);
    const count = {
      fetch: native.callsOf('fetch_local_mirror_file').length,
      request: native.callsOf('request_file').length,
      write: native.callsOf('write_local_mirror_file').length,
      hashOne: native.callsOf('hash_local_mirror_file').filter((a) => !a.paths).length,
      action: native.callsOf('mirror_file_action').length,
    };
    expect(count).toMatchObject(k.calls);
    c.dispose();
  });

  it('a file listed above the inline cap is never asked of the core', async () => {
    const { native, c } = await session({ 'big.bin': 'B', 'a.ts': 'A' });
    native.fetchesIntoMirror = true;
    native.emit('sync://snapshot_start', {});
    for (const [path, size] of [
      ['big.bin', 9 * 1024 * 1024],
      ['a.ts', 1],
    ] as const) {
      native.emit('sync://snapshot_entry', { path, size, mtime: 1, content_hash: sha(native.cloud.get(path)!), is_binary: false });
    }
    native.emit('sync://snapshot_complete', {});
    await flush(1_000);
    expect(native.callsOf('fetch_local_mirror_file').map((a) => a.path)).toEqual(['a.ts']);
    expect(native.callsOf('request_file').map((a) => a.path)).toEqual(['big.bin']);
    expect(Object.fromEntries(native.disk)).toEqual({ 'big.bin': 'B', 'a.ts': 'A' });
    c.dispose();
  });

  it("a patch during the pass makes the pass's call for the old content never leave the page", async () => {
    const { native, c } = await session({ 'a.ts': 'A' });
    native.fetchesIntoMirror = true;
    let once = true;
    native.handlers.mirror_file_action = () => {
      if (!once) return undefined;
      once = false;
      native.cloud.set('a.ts', 'A2');
      native.emit('sync://patch', { path: 'a.ts', source: 'agent', content_hash: sha('A2'), size: 2, mtime: 2, is_binary: false });
      return undefined;
    };
    native.disk.set('a.ts', 'old');
    native.snapshot();
    await flush(5_000);
    expect(native.disk.get('a.ts')).toBe('A2');
    expect(native.callsOf('fetch_local_mirror_file').map((a) => a.cloudHash)).not.toContain(sha('A'));
    expect(c.store.get()).toMatchObject({ localMirrorReady: true, mirrorErrors: null });
    c.dispose();
  });
});
