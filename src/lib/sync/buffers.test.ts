import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createHash } from 'node:crypto';
import { contentHash } from './hash';
import * as ops from './buffers';
import { SyncController } from './controller';
import { FakeNative, sha, testDeps } from './fakeNative';
import { mirrorOneFile } from './mirrorPass';

const flush = (ms = 0) => vi.advanceTimersByTimeAsync(ms);

async function opened(content = 'one', path = 'main.ts') {
  const native = new FakeNative('7');
  native.cloud.set(path, content);
  const deps = testDeps(native);
  const c = new SyncController(7, deps);
  await c.start({ enabled: true, engineKind: 'web' });
  native.snapshot();
  await flush(10);
  const open = ops.openFile(c, path);
  await flush();
  await open;
  return { native, deps, c, buffer: () => c.store.get().buffers[path] };
}

async function settle<T>(p: Promise<T>, ms = 0): Promise<T> {
  await flush(ms);
  return p;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('opening', () => {
  it('reads a file once even when opened twice at the same time', async () => {
    const { native, c } = await opened();
    const a = ops.openFile(c, 'other.ts');
    const b = ops.openFile(c, 'other.ts');
    native.cloud.set('other.ts', 'x');
    await flush();
    await Promise.allSettled([a, b]);
    expect(native.callsOf('request_file').filter((x) => x.path === 'other.ts')).toHaveLength(1);
    c.dispose();
  });

  it('holds a file above 50 MiB without reading it', async () => {
    const { native, c } = await opened();
    c.setManifestEntry({ path: 'huge.glb', size: 52_428_801, mtime: 1, contentHash: 'hh', isBinary: true });
    const buffer = await ops.openFile(c, 'huge.glb');
    expect(buffer).toMatchObject({ content: '', encoding: 'base64', isBinary: true, baseHash: 'hh', dirty: false });
    expect(native.callsOf('request_file').filter((x) => x.path === 'huge.glb')).toHaveLength(0);
    c.dispose();
  });
});

describe('saving', () => {
  it('ack: one push with the base as expected hash; the buffer takes the new hash', async () => {
    const { native, deps, c, buffer } = await opened();
    ops.updateBuffer(c, 'main.ts', 'two');
    expect(await settle(ops.saveBuffer(c, 'main.ts'))).toBe(true);
    expect(native.callsOf('push_local_edit')).toEqual([
      expect.objectContaining({ path: 'main.ts', content: 'two', encoding: 'utf-8', expectedHash: sha('one') }),
    ]);
    expect(buffer()).toMatchObject({ contentHash: sha('two'), baseHash: sha('two'), dirty: false });
    expect(deps.tracked).toContainEqual(['monaco_save', { game_id: 7, path: 'main.ts', result: 'ok' }]);
    c.dispose();
  });

  it('typing during a running save keeps the newer text dirty', async () => {
    const { c, buffer } = await opened();
    ops.updateBuffer(c, 'main.ts', 'two');
    const saving = ops.saveBuffer(c, 'main.ts');
    ops.updateBuffer(c, 'main.ts', 'three');
    expect(await settle(saving)).toBe(true);
    expect(buffer()).toMatchObject({ content: 'three', dirty: true, baseHash: sha('two') });
    c.dispose();
  });

  it('conflict: a pending conflict with the refused content, then "keep mine" saves without expected hash', async () => {
    const { native, c } = await opened();
    native.cloud.set('main.ts', 'agent'); // changed by the agent meanwhile
    ops.updateBuffer(c, 'main.ts', 'mine');
    expect(await settle(ops.saveBuffer(c, 'main.ts'))).toBe(false);
    expect(c.store.get().pendingConflicts).toEqual([
      { path: 'main.ts', serverHash: sha('agent'), baseHash: sha('one'), localContent: 'mine' },
    ]);
    expect(await settle(ops.acceptLocal(c, 'main.ts'))).toBe(true);
    expect(native.callsOf('push_local_edit').at(-1)).toMatchObject({ content: 'mine', expectedHash: null });
    expect(native.cloud.get('main.ts')).toBe('mine');
    expect(c.store.get().pendingConflicts).toEqual([]);
    c.dispose();
  });

  it.each([
    ['timeout', null, 'the server did not confirm the save. Check your connection and press Save again.'],
    ['forbidden', { code: 'forbidden', message: 'no' }, "you don't have permission to edit this game's files."],
    [
      'write_blocked',
      { code: 'write_blocked', message: 'engine-owned' },
      "this file is managed by Korvel and can't be edited here (engine-owned).",
    ],
    ['other', { code: 'bad_request', message: '' }, 'bad_request'],
  ])('error %s fails the save with its text and keeps the base', async (_name, error, text) => {
    const { native, c, buffer } = await opened();
    native.handlers.push_local_edit = (a) => {
      if (error) native.later('sync://error', { request_id: a.requestId, ...error });
      return null;
    };
    ops.updateBuffer(c, 'main.ts', 'two');
    const saving = ops.saveBuffer(c, 'main.ts');
    const outcome = expect(saving).rejects.toThrow(text);
    await flush(20_000);
    await outcome;
    expect(buffer()).toMatchObject({ dirty: true, baseHash: sha('one') });
    c.dispose();
  });
});

describe('cloud changes on open files', () => {
  const patch = (native: FakeNative, content: string) => {
    native.cloud.set('main.ts', content);
    native.emit('sync://patch', {
      path: 'main.ts',
      source: 'agent',
      content_hash: sha(content),
      size: content.length,
      mtime: 2,
      is_binary: false,
    });
  };

  it('a clean buffer is read again and the file reaches the disk', async () => {
    const { native, c, buffer } = await opened();
    patch(native, 'agent');
    await flush(10);
    expect(buffer()).toMatchObject({ content: 'agent', contentHash: sha('agent'), dirty: false });
    expect(native.disk.get('main.ts')).toBe('agent');
    c.dispose();
  });

  it('a dirty buffer gets a conflict; one holding the same text becomes clean', async () => {
    const { native, c, buffer } = await opened();
    ops.updateBuffer(c, 'main.ts', 'mine');
    patch(native, 'agent');
    await flush(10);
    expect(c.store.get().pendingConflicts).toEqual([{ path: 'main.ts', serverHash: sha('agent'), baseHash: sha('one') }]);
    expect(buffer()?.content).toBe('mine');
    ops.acceptServer(c, 'main.ts');
    await flush(10);
    expect(buffer()).toMatchObject({ content: 'agent', dirty: false });

    ops.updateBuffer(c, 'main.ts', 'typed');
    patch(native, 'typed');
    await flush(10);
    expect(buffer()).toMatchObject({ dirty: false, baseHash: sha('typed') });
    expect(c.store.get().pendingConflicts).toEqual([]);
    c.dispose();
  });

  it('the echo of our own save arriving before its ack raises no conflict', async () => {
    const { native, c } = await opened();
    native.handlers.push_local_edit = (a) => {
      native.emit('sync://patch', {
        path: 'main.ts',
        source: 'user',
        content_hash: sha(a.content as string),
        size: 3,
        mtime: 2,
        is_binary: false,
      });
      return undefined;
    };
    ops.updateBuffer(c, 'main.ts', 'two');
    const saving = ops.saveBuffer(c, 'main.ts');
    ops.updateBuffer(c, 'main.ts', 'two!');
    expect(await settle(saving, 10)).toBe(true);
    expect(c.store.get().pendingConflicts).toEqual([]);
    c.dispose();
  });

  it('a save during a slow fetch of the same file is never reverted on disk', async () => {
    const { native, c } = await opened();
    let answerFetch!: () => void;
    native.handlers.request_file = (a) => {
      const content = native.cloud.get('main.ts')!;
      answerFetch = () =>
        native.emit('sync://file_content', {
          request_id: a.requestId,
          path: 'main.ts',
          content,
          encoding: 'utf-8',
          content_hash: sha(content),
          size: 3,
          is_binary: false,
        });
      return null;
    };
    native.cloud.set('main.ts', 'agent');
    c.setManifestEntry({ path: 'main.ts', size: 5, mtime: 2, contentHash: sha('agent'), isBinary: false });
    const step = mirrorOneFile(c, 'main.ts', sha('agent'), 5); // starts fetching "agent"
    await flush();
    native.handlers.request_file = () => undefined;
    ops.updateBuffer(c, 'main.ts', 'saved');
    c.store.update((s) => ({ buffers: { ...s.buffers, 'main.ts': { ...s.buffers['main.ts'], baseHash: '' } } }));
    expect(await settle(ops.saveBuffer(c, 'main.ts'), 10)).toBe(true);
    answerFetch();
    await flush(10);
    expect(await step).toEqual({ wrote: false });
    expect(native.disk.get('main.ts')).toBe('saved');
    expect(native.cloud.get('main.ts')).toBe('saved');
    c.dispose();
  });

  it('a delete drops the buffer and removes the file from the folder', async () => {
    const { native, c } = await opened();
    native.emit('sync://delete', { path: 'main.ts', source: 'agent' });
    await flush();
    expect(c.store.get().buffers['main.ts']).toBeUndefined();
    expect(c.store.get().fileTree).toEqual([]);
    expect(native.callsOf('delete_local_mirror_file')).toEqual([{ gameId: '7', path: 'main.ts' }]);
    c.dispose();
  });
});

describe('delete, rename, create', () => {
  it('a refused delete is a failure and keeps the buffer', async () => {
    const { native, c, buffer } = await opened();
    native.handlers.delete_local_file = (a) => {
      native.later('sync://error', { request_id: a.requestId, code: 'write_blocked', message: 'engine-owned' });
      return null;
    };
    const refused = expect(ops.deleteFile(c, 'main.ts')).rejects.toThrow('engine-owned');
    await flush();
    await refused;
    expect(buffer()).toBeDefined();
    c.dispose();
  });

  it('rename writes the new path, deletes the old one and takes the ack hash', async () => {
    const { native, c } = await opened();
    expect(await settle(ops.renameFile(c, 'main.ts', 'game.ts'), 10)).toBe(true);
    expect(native.cloud.has('main.ts')).toBe(false);
    expect(native.cloud.get('game.ts')).toBe('one');
    expect(c.store.get().buffers['game.ts']).toMatchObject({ path: 'game.ts', contentHash: sha('one'), baseHash: sha('one') });
    c.dispose();
  });

  it('a rename whose delete of the old path is refused says so, with the copy in place', async () => {
    const { native, c } = await opened();
    native.handlers.delete_local_file = (a) => {
      native.later('sync://error', { request_id: a.requestId, code: 'write_blocked', message: 'engine-owned' });
      return null;
    };
    const moved = ops.renameFile(c, 'main.ts', 'game.ts');
    const failed = expect(moved).rejects.toBeInstanceOf(ops.RenameLeftOriginalError);
    await flush(10);
    await failed;
    expect(native.cloud.get('game.ts')).toBe('one');
    expect(c.store.get().buffers['game.ts']).toMatchObject({ path: 'game.ts' });
    c.dispose();
  });

  it('rename of a large file held without content fails with its size in MiB', async () => {
    const { c } = await opened();
    c.store.update((s) => ({
      buffers: {
        ...s.buffers,
        'art.png': {
          path: 'art.png',
          content: '',
          encoding: 'base64',
          contentHash: 'h',
          size: 12_000_000,
          isBinary: true,
          baseHash: 'h',
          dirty: false,
        },
      },
    }));
    await expect(ops.renameFile(c, 'art.png', 'b.png')).rejects.toThrow(
      'Cannot rename: art.png is a binary file (11.4 MB) that exceeds the inline transfer cap.',
    );
    c.dispose();
  });

  it('create of a listed path fails before anything is sent', async () => {
    const { native, c } = await opened();
    await expect(ops.createFile(c, 'main.ts')).rejects.toThrow('Cannot create: main.ts already exists');
    await expect(ops.createFolder(c, 'main.ts/')).rejects.toThrow('Cannot create folder: main.ts/ already exists');
    expect(native.callsOf('push_local_edit')).toHaveLength(0);
    expect(await settle(ops.createFile(c, 'new.ts', 'n'))).toBe(true);
    c.dispose();
  });

  it('operations need a game', async () => {
    const c = new SyncController(null, testDeps(new FakeNative()));
    await expect(ops.saveBuffer(c, 'a.ts')).rejects.toThrow('No active game');
    await expect(ops.deleteFile(c, 'a.ts')).rejects.toThrow('No active game');
  });
});

describe('content hash', () => {
  it.each([
    ['', 'utf-8'],
    ['abc', 'utf-8'],
    ['x'.repeat(1000), 'utf-8'],
    ['\u00e9t\u00e9 \u{1f600}', 'utf-8'],
    [Buffer.from([0, 255, 1, 2]).toString('base64'), 'base64'],
  ] as const)('matches the server for %j', (content, encoding) => {
    const bytes = encoding === 'base64' ? Buffer.from(content, 'base64') : Buffer.from(content, 'utf-8');
    expect(contentHash(content, encoding)).toBe(createHash('sha256').update(bytes).digest('hex'));
  });
});
