// @vitest-environment node
// The browser client against a real loopback sync stand-in (HTTP + WebSocket on one port).
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { WebSocket as NodeSocket, WebSocketServer, type WebSocket as ServerSocket } from 'ws';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import * as buffers from '../buffers';
import { SyncController } from '../controller';
import { FakeNative, testDeps } from '../fakeNative';
import { base64Of } from './session';

const GAME = 7;
const FILES: Record<string, string> = { 'scripts/player.gd': 'extends Node\n', 'README.md': '# hi\n' };
const PICTURE = new Uint8Array(70_000).map((_, i) => i % 251);

interface StandIn {
  url: string;
  frames: Array<Record<string, unknown>>;
  sockets: ServerSocket[];
  downloads: string[];
  files: Record<string, string>;
  close: () => Promise<void>;
}

async function standIn(): Promise<StandIn> {
  const files = { ...FILES };
  const s: Omit<StandIn, 'url' | 'close'> = { frames: [], sockets: [], downloads: [], files };
  const server: Server = createServer((req, res) => {
    s.downloads.push(req.url ?? '');
    const url = new URL(req.url ?? '/', 'http://x');
    if (url.pathname === '/api/raw/picture' && url.searchParams.get('token') === 'secret') res.end(Buffer.from(PICTURE));
    else res.writeHead(403).end();
  });
  const wss = new WebSocketServer({ server });
  const send = (ws: ServerSocket, m: Record<string, unknown>) => ws.send(JSON.stringify(m));
  wss.on('connection', (ws) => {
    s.sockets.push(ws);
    ws.on('message', (data) => {
      const m = JSON.parse(String(data)) as Record<string, unknown>;
      s.frames.push(m);
      const id = m.request_id;
      if (m.type === 'subscribe') {
        send(ws, { type: 'snapshot_start' });
        for (const [path, content] of Object.entries(files))
          send(ws, { type: 'snapshot_entry', path, size: content.length, content_hash: `h-${content.length}`, mtime: 1 });
        send(ws, {
          type: 'snapshot_entry',
          path: 'art/picture.png',
          size: PICTURE.length,
          content_hash: 'h-pic',
          mtime: 1,
          is_binary: true,
        });
        send(ws, {
          type: 'snapshot_entry',
          path: 'art/huge.glb',
          size: 60 * 1024 * 1024,
          content_hash: 'h-huge',
          mtime: 1,
          is_binary: true,
        });
        send(ws, { type: 'snapshot_complete' });
      } else if (m.type === 'get_file' && m.path === 'art/picture.png') {
        send(ws, { type: 'file_ref', request_id: id, path: m.path, size: PICTURE.length, content_hash: 'h-pic', url: '/raw/picture' });
      } else if (m.type === 'get_file' && m.path === 'art/huge.glb') {
        send(ws, { type: 'file_ref', request_id: id, path: m.path, size: 60 * 1024 * 1024, content_hash: 'h-huge', url: '/raw/huge' });
      } else if (m.type === 'get_file') {
        const content = files[String(m.path)];
        send(ws, {
          type: 'file_content',
          request_id: id,
          path: m.path,
          content,
          encoding: 'utf-8',
          content_hash: `h-${content.length}`,
          size: content.length,
        });
      } else if (m.type === 'put_file') {
        files[String(m.path)] = String(m.content);
        send(ws, { type: 'ack', request_id: id, new_hash: `h-${String(m.content).length}` });
      } else if (m.type === 'delete_file' || m.type === 'mkdir') {
        delete files[String(m.path)];
        send(ws, { type: 'ack', request_id: id });
      }
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    ...s,
    url: `ws://127.0.0.1:${port}/api/sync/${GAME}/ws?token=secret`,
    close: () =>
      new Promise((resolve) => {
        for (const ws of s.sockets) ws.terminate();
        wss.close();
        server.close(() => resolve());
      }),
  };
}

const until = async (what: string, check: () => boolean, ms = 5_000) => {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 10));
  }
};

let server: StandIn;
let page: { visibilityState: DocumentVisibilityState; listeners: Set<() => void> };
let c: SyncController;

function client() {
  page = { visibilityState: 'visible', listeners: new Set() };
  const native = new FakeNative(String(GAME));
  const deps = testDeps(native, {
    isDesktop: false,
    fetchToken: () => Promise.resolve({ ws_url: server.url, expires_at: Date.now() / 1000 + 600 }),
    browserEnvironment: {
      openSocket: (url) => new NodeSocket(url) as unknown as WebSocket,
      random: () => 0.5,
      document: {
        get visibilityState() {
          return page.visibilityState;
        },
        addEventListener: (_: string, fn: () => void) => page.listeners.add(fn),
        removeEventListener: (_: string, fn: () => void) => page.listeners.delete(fn),
      } as unknown as Document,
    },
  });
  c = new SyncController(GAME, deps);
  void c.start({ enabled: true, engineKind: 'web' });
  return deps;
}

const paths = () =>
  c.store
    .get()
    .fileTree.map((e) => e.path)
    .sort();
const framesOf = (type: string) => server.frames.filter((f) => f.type === type);

beforeEach(async () => {
  server = await standIn();
});
afterEach(async () => {
  c?.dispose();
  await server.close();
});

describe('browser sync client over its own socket', () => {
  it('subscribes once, lists the snapshot, and reads, saves, creates and deletes over the socket', async () => {
    const deps = client();
    await until('connected', () => c.store.get().status === 'connected');
    expect(framesOf('subscribe')).toEqual([{ type: 'subscribe', protocol_version: 1 }]);
    expect(paths()).toEqual(['README.md', 'art/huge.glb', 'art/picture.png', 'scripts/player.gd']);
    expect(c.store.get().localMirrorReady).toBe(true);
    expect(deps.tracked.find(([name]) => name === 'sync_connected')?.[1]).toMatchObject({ mode: 'web', game_id: GAME });

    const opened = await buffers.openFile(c, 'scripts/player.gd');
    expect(opened).toMatchObject({ content: 'extends Node\n', baseHash: 'h-13', dirty: false });
    buffers.updateBuffer(c, 'scripts/player.gd', 'extends Node2D\n');
    expect(await buffers.saveBuffer(c, 'scripts/player.gd')).toBe(true);
    expect(framesOf('put_file')).toEqual([
      expect.objectContaining({ path: 'scripts/player.gd', content: 'extends Node2D\n', encoding: 'utf-8', expected_hash: 'h-13' }),
    ]);
    expect(server.files['scripts/player.gd']).toBe('extends Node2D\n');

    expect(await buffers.createFile(c, 'scripts/enemy.gd')).toBe(true);
    expect(await buffers.createFolder(c, 'levels')).toBe(true);
    expect(await buffers.deleteFile(c, 'README.md')).toBe(true);
    expect(server.frames.slice(-3).map((f) => [f.type, f.path])).toEqual([
      ['put_file', 'scripts/enemy.gd'],
      ['mkdir', 'levels'],
      ['delete_file', 'README.md'],
    ]);
  });

  it('downloads a referenced file from the socket origin with the token; a file over 50 MiB stays content-less', async () => {
    client();
    await until('connected', () => c.store.get().status === 'connected');
    const picture = await buffers.openFile(c, 'art/picture.png');
    expect(picture).toMatchObject({ encoding: 'base64', isBinary: true, contentHash: 'h-pic', size: PICTURE.length });
    expect(picture.content).toBe(base64Of(PICTURE));
    expect(server.downloads).toEqual(['/api/raw/picture?token=secret']);

    const huge = await buffers.openFile(c, 'art/huge.glb');
    expect(huge).toMatchObject({ content: '', isBinary: true, size: 60 * 1024 * 1024 });
    expect(server.downloads).toHaveLength(1);
  });

  it('a resync order starts a new run: a new socket, and the file list loaded again', async () => {
    client();
    await until('connected', () => c.store.get().status === 'connected');
    server.files['scripts/new.gd'] = 'pass\n';
    server.sockets[0].send(JSON.stringify({ type: 'resync' }));
    await until('the second socket', () => server.sockets.length === 2);
    await until('the new list', () => paths().includes('scripts/new.gd'));
    expect(framesOf('subscribe')).toHaveLength(2);
    expect(server.sockets[0].readyState).not.toBe(1);
  });

  it('a dropped socket reconnects after the first rung; a hidden tab waits until it is shown', async () => {
    client();
    await until('connected', () => c.store.get().status === 'connected');
    page.visibilityState = 'hidden';
    server.sockets[0].close();
    await until('disconnected', () => c.store.get().status === 'disconnected');
    // The 1 s rung passes while hidden: nothing reconnects.
    await new Promise((r) => setTimeout(r, 1_400));
    expect(server.sockets).toHaveLength(1);
    expect(page.listeners.size).toBe(1);
    page.visibilityState = 'visible';
    for (const fn of [...page.listeners]) fn();
    await until('reconnected', () => server.sockets.length === 2 && c.store.get().status === 'connected');
    expect(page.listeners.size).toBe(0);

    // While the socket is down, saves go to the API server and deletes are refused.
    c.stop();
    await expect(buffers.deleteFile(c, 'README.md')).rejects.toThrow('Sync is not connected — cannot delete files');
  });
});
