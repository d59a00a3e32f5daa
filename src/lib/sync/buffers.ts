// The code workspace's file buffers: reading, saving against the cloud version the edit
// is based on, conflicts, and the cloud's own changes landing on open files. Every write
// goes through the mirror folder (the native side writes it and sends it to the cloud).
import { isProtectedPath } from '../syncRules';
import type { SyncController } from './controller';
import { entryFrom } from './payload';
import { contentHash } from './hash';
import { mirrorOneFile, RequestCallError, requestFile, writeFetched } from './mirrorPass';
import { SyncNotConnectedError } from './browser/session';
import { nextRequestId, type Answer } from './requests';
import { EDITOR_MAX_BYTES, FILE_OP_WAIT_MS, SAVE_WAIT_MS, type FileBuffer, type PendingConflict } from './types';

const MIB = 1024 * 1024;

export class SyncOperationError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'SyncOperationError';
  }
}

/** A rename that wrote the new path but could not remove the old one: both now exist. */
export class RenameLeftOriginalError extends SyncOperationError {
  constructor(
    readonly from: string,
    readonly to: string,
    readonly cause: unknown,
  ) {
    super(`Copied to ${to}, but ${from} couldn't be removed: ${cause instanceof Error ? cause.message : String(cause)}`);
    this.name = 'RenameLeftOriginalError';
  }
}

const fail = (message: string): never => {
  throw new SyncOperationError(message);
};

function requireGame(c: SyncController): void {
  if (c.gameId === null) fail('No active game');
}

function setBuffer(c: SyncController, buffer: FileBuffer): void {
  c.store.update((s) => ({ buffers: { ...s.buffers, [buffer.path]: buffer } }));
}

function changeBuffer(c: SyncController, path: string, change: (b: FileBuffer) => Partial<FileBuffer>): void {
  c.store.update((s) => {
    const b = s.buffers[path];
    return b ? { buffers: { ...s.buffers, [path]: { ...b, ...change(b) } } } : {};
  });
}

function dropBuffer(c: SyncController, path: string): void {
  c.store.update((s) => {
    if (!(path in s.buffers)) return {};
    const buffers = { ...s.buffers };
    delete buffers[path];
    return { buffers };
  });
}

function addConflict(c: SyncController, conflict: PendingConflict): void {
  c.store.update((s) =>
    s.pendingConflicts.some((p) => p.path === conflict.path) ? {} : { pendingConflicts: [...s.pendingConflicts, conflict] },
  );
}

function removeConflict(c: SyncController, path: string): boolean {
  const had = c.store.get().pendingConflicts.some((p) => p.path === path);
  if (had) c.store.update((s) => ({ pendingConflicts: s.pendingConflicts.filter((p) => p.path !== path) }));
  return had;
}

const track = (c: SyncController, name: string, props: Record<string, unknown>) => c.deps.track(name, { game_id: c.gameId, ...props });

// ---- reading ----------------------------------------------------------------------

const reading = new WeakMap<SyncController, Map<string, Promise<FileBuffer>>>();

/** The browser's socket when it is open: outside the desktop it carries the file operations. */
const browserSocket = (c: SyncController) => (!c.deps.isDesktop && c.browser?.isOpen ? c.browser : null);
const canSend = (c: SyncController) => c.deps.isDesktop || browserSocket(c) !== null;

/** A file read over the browser's socket; null when the socket closed before it was sent. */
async function readOverSocket(c: SyncController, path: string): Promise<FileBuffer | null> {
  const socket = browserSocket(c);
  if (!socket) return null;
  const requestId = nextRequestId();
  const answer = c.tables.awaitRead(requestId, path, FILE_OP_WAIT_MS);
  try {
    socket.send({ type: 'get_file', request_id: requestId, path });
  } catch (error) {
    c.tables.failRead(requestId, error as Error);
    await answer.catch(() => {});
    if (error instanceof SyncNotConnectedError) return null;
    throw error;
  }
  const { content, encoding, contentHash: hash, size, isBinary } = await answer;
  return { path, content, encoding, contentHash: hash, size, isBinary, baseHash: hash, dirty: false };
}

async function readBuffer(c: SyncController, path: string): Promise<FileBuffer> {
  if (!c.deps.isDesktop) {
    const read = await readOverSocket(c, path);
    if (read) return read;
  }
  if (c.deps.isDesktop) {
    const generation = c.lanes.generation(path);
    try {
      const result = await requestFile(c, path, FILE_OP_WAIT_MS);
      if (result.mirrored) {
        const { contentHash: hash, size } = result;
        return { path, content: '', encoding: 'base64', contentHash: hash, size, isBinary: true, baseHash: hash, dirty: false };
      }
      void writeFetched(c, path, result, generation).catch((e) => c.deps.log.warn('[sync] mirror write failed', path, e));
      const { content, encoding, contentHash: hash, size, isBinary } = result;
      return { path, content, encoding, contentHash: hash, size, isBinary, baseHash: hash, dirty: false };
    } catch (error) {
      if (!(error instanceof RequestCallError)) throw error;
    }
  }
  const answer = await c.deps.readFileFromApi(c.gameId as number, path);
  return {
    path,
    content: answer.lines.join('\n'),
    encoding: 'utf-8',
    contentHash: '',
    size: answer.size_bytes,
    isBinary: answer.binary,
    baseHash: '',
    dirty: false,
  };
}

export async function openFile(c: SyncController, path: string): Promise<FileBuffer> {
  const existing = c.store.get().buffers[path];
  if (existing) return existing;
  const listed = c.manifestEntry(path);
  if (listed && listed.size > EDITOR_MAX_BYTES) {
    const buffer: FileBuffer = {
      path,
      content: '',
      encoding: listed.isBinary ? 'base64' : 'utf-8',
      contentHash: listed.contentHash,
      size: listed.size,
      isBinary: true,
      baseHash: listed.contentHash,
      dirty: false,
    };
    setBuffer(c, buffer);
    return buffer;
  }
  let inFlight = reading.get(c);
  if (!inFlight) reading.set(c, (inFlight = new Map()));
  const running = inFlight.get(path);
  if (running) return running;
  const read = readBuffer(c, path)
    .then((buffer) => {
      const now = c.store.get().buffers[path];
      if (now) return now; // opened meanwhile
      setBuffer(c, buffer);
      return buffer;
    })
    .finally(() => inFlight.delete(path));
  inFlight.set(path, read);
  return read;
}

export function updateBuffer(c: SyncController, path: string, content: string): void {
  changeBuffer(c, path, (b) => ({ content, dirty: b.dirty || b.content !== content }));
}

export async function revertBuffer(c: SyncController, path: string): Promise<void> {
  dropBuffer(c, path);
  await openFile(c, path);
}

// ---- saving -----------------------------------------------------------------------

function saveErrorText(answer: Answer): string {
  if (answer.kind === 'timeout') return 'the server did not confirm the save. Check your connection and press Save again.';
  if (answer.kind !== 'error') return '';
  const { code, message } = answer.error;
  if (code === 'forbidden') return "you don't have permission to edit this game's files.";
  if (code === 'write_blocked') return `this file is managed by Korvel and can't be edited here (${message}).`;
  return message || code;
}

/** One file operation as the two ends carry it: the socket's message and the core's command. */
interface FileOp {
  message: (requestId: string) => Record<string, unknown>;
  command: string;
  args: (requestId: string) => Record<string, unknown>;
}

/**
 * Sends a file operation in its path's lane (over the browser's socket outside the
 * desktop application, else through the core) and resolves with the session's answer.
 */
async function sendFileOp(c: SyncController, path: string, op: FileOp, waitMs: number): Promise<Answer> {
  const requestId = nextRequestId();
  const answer = c.tables.awaitAnswer(requestId, waitMs);
  try {
    await c.lanes.run(path, async () => {
      c.lanes.bump(path);
      if (!c.deps.isDesktop) {
        if (!c.browser) throw new SyncNotConnectedError();
        c.browser.send(op.message(requestId));
        return;
      }
      const bridge = await c.native();
      await bridge.invoke(op.command, op.args(requestId));
    });
  } catch (error) {
    c.tables.dropWaiters(requestId);
    throw error;
  }
  return answer;
}

/** Writes `content` to `path` through the mirror; resolves with the session's answer. */
function pushEdit(
  c: SyncController,
  path: string,
  content: string,
  encoding: string,
  expectedHash: string | null,
  waitMs: number,
): Promise<Answer> {
  return sendFileOp(
    c,
    path,
    {
      message: (requestId) => ({ type: 'put_file', request_id: requestId, path, content, encoding, expected_hash: expectedHash }),
      command: 'push_local_edit',
      args: (requestId) => ({ gameId: c.gameArg, requestId, path, content, encoding, expectedHash }),
    },
    waitMs,
  );
}

export async function saveBuffer(c: SyncController, path: string): Promise<boolean> {
  requireGame(c);
  const buffer = c.store.get().buffers[path];
  if (!buffer || !buffer.dirty) return true;
  const sent = buffer.content;
  if (!canSend(c)) return saveThroughApi(c, buffer);
  c.savingHashes.set(path, contentHash(sent, buffer.encoding));
  let answer: Answer;
  try {
    answer = await pushEdit(c, path, sent, buffer.encoding, buffer.baseHash || null, SAVE_WAIT_MS);
  } finally {
    c.savingHashes.delete(path);
  }
  if (answer.kind === 'ack') {
    changeBuffer(c, path, (b) => ({
      contentHash: answer.newHash ?? b.contentHash,
      baseHash: answer.newHash ?? b.baseHash,
      dirty: b.content !== sent,
    }));
    const entry = c.manifestEntry(path);
    if (entry && answer.newHash) c.setManifestEntry({ ...entry, contentHash: answer.newHash, size: new TextEncoder().encode(sent).length });
    track(c, 'monaco_save', { path, result: 'ok' });
    return true;
  }
  if (answer.kind === 'conflict') {
    addConflict(c, { path, serverHash: answer.conflict.server_hash, baseHash: buffer.baseHash, localContent: sent });
    track(c, 'monaco_save', { path, result: 'conflict' });
    return false;
  }
  track(c, 'monaco_save', { path, result: 'error' });
  throw new SyncOperationError(saveErrorText(answer));
}

async function saveThroughApi(c: SyncController, buffer: FileBuffer): Promise<boolean> {
  const sent = buffer.content;
  const answer = await c.deps.saveFileOnApi(c.gameId as number, buffer.path, {
    content: sent,
    encoding: buffer.encoding,
    expected_hash: buffer.baseHash || null,
  });
  if ('server_hash' in answer) {
    addConflict(c, { path: buffer.path, serverHash: answer.server_hash, baseHash: buffer.baseHash, localContent: sent });
    return false;
  }
  changeBuffer(c, buffer.path, (b) => ({
    contentHash: answer.new_hash,
    baseHash: answer.new_hash,
    size: answer.size,
    dirty: b.content !== sent,
  }));
  return true;
}

// ---- conflicts --------------------------------------------------------------------

export async function acceptServer(c: SyncController, path: string): Promise<void> {
  removeConflict(c, path);
  track(c, 'agent_conflict_resolved', { path, resolution: 'accept_server' });
  await revertBuffer(c, path);
}

export async function acceptLocal(c: SyncController, path: string): Promise<boolean> {
  if (!c.store.get().buffers[path]) return false;
  removeConflict(c, path);
  track(c, 'agent_conflict_resolved', { path, resolution: 'accept_local' });
  changeBuffer(c, path, () => ({ baseHash: '', dirty: true }));
  return saveBuffer(c, path);
}

export function dismissConflict(c: SyncController, path: string): void {
  removeConflict(c, path);
  track(c, 'agent_conflict_resolved', { path, resolution: 'dismissed' });
}

// ---- the cloud's changes ----------------------------------------------------------

export async function applyServerPatch(c: SyncController, payload: Record<string, unknown>): Promise<void> {
  const entry = entryFrom(payload);
  if (!entry.path || isProtectedPath(entry.path)) return;
  c.setManifestEntry(entry);
  c.changeCounter += 1;
  c.lanes.bump(entry.path);
  c.publishTree(true);
  if (c.deps.isDesktop) {
    c.deps.log.debug(`[sync] mirror ${entry.path} (source=${String(payload.source)}, hash=${entry.contentHash.slice(0, 12)})`);
    void mirrorOneFile(c, entry.path, entry.contentHash, entry.size).catch((e) =>
      c.deps.log.warn('[sync] applyServerPatch mirror failed', entry.path, e),
    );
  }
  const buffer = c.store.get().buffers[entry.path];
  if (!buffer || buffer.contentHash === entry.contentHash) return;
  if (!buffer.dirty) {
    await revertBuffer(c, entry.path).catch((e) => c.deps.log.warn('[sync] reload after patch failed', entry.path, e));
    return;
  }
  // The echo of our own save, arriving before its ack, is no conflict.
  if (c.savingHashes.get(entry.path) === entry.contentHash) return;
  const hash = contentHash(buffer.content, buffer.encoding);
  if (hash === entry.contentHash) {
    changeBuffer(c, entry.path, () => ({ contentHash: hash, baseHash: hash, dirty: false }));
    return;
  }
  addConflict(c, { path: entry.path, serverHash: entry.contentHash, baseHash: buffer.baseHash });
}

export async function applyServerDelete(c: SyncController, path: string): Promise<void> {
  if (!path || isProtectedPath(path)) return;
  if (c.removeManifestEntry(path)) c.publishTree(true);
  c.changeCounter += 1;
  c.lanes.bump(path);
  dropBuffer(c, path);
  if (!c.deps.isDesktop) return;
  await c.lanes
    .run(path, async () => (await c.native()).invoke('delete_local_mirror_file', { gameId: c.gameArg, path }))
    .catch((e) => c.deps.log.warn('[sync] applyServerDelete failed', path, e));
}

// ---- delete, rename, create -------------------------------------------------------

export async function deleteFile(c: SyncController, path: string): Promise<boolean> {
  requireGame(c);
  if (!canSend(c)) fail('Sync is not connected — cannot delete files');
  const baseHash = c.store.get().buffers[path]?.baseHash || null;
  const outcome = await sendFileOp(
    c,
    path,
    {
      message: (requestId) => ({ type: 'delete_file', request_id: requestId, path, expected_hash: baseHash }),
      command: 'delete_local_file',
      args: (requestId) => ({ gameId: c.gameArg, requestId, path, expectedHash: baseHash }),
    },
    FILE_OP_WAIT_MS,
  );
  if (outcome.kind === 'timeout') fail('delete_file timed out');
  // A refused delete is a failure: the file is still in the cloud.
  if (outcome.kind === 'conflict') fail(`Cannot delete: ${path} was changed by someone else`);
  if (outcome.kind === 'error') fail(outcome.error.message || outcome.error.code);
  dropBuffer(c, path);
  return true;
}

export async function renameFile(c: SyncController, from: string, to: string): Promise<boolean> {
  requireGame(c);
  if (from === to) return true;
  if (c.store.get().buffers[to] || c.manifestEntry(to)) fail(`Cannot rename: ${to} already exists`);
  const buffer = c.store.get().buffers[from] ?? (await openFile(c, from));
  if (buffer.content === '' && buffer.isBinary && buffer.size > 0) {
    fail(`Cannot rename: ${from} is a binary file (${(buffer.size / MIB).toFixed(1)} MB) that exceeds the inline transfer cap.`);
  }
  if (!canSend(c)) fail('Sync is not connected — cannot rename');
  const outcome = await pushEdit(c, to, buffer.content, buffer.encoding, null, FILE_OP_WAIT_MS);
  if (outcome.kind === 'timeout') fail('rename: put timed out');
  if (outcome.kind === 'conflict') fail(`Cannot rename: ${to} was created by someone else`);
  if (outcome.kind === 'error') fail(outcome.error.message || outcome.error.code);
  let leftOriginal: unknown = null;
  try {
    await deleteFile(c, from);
  } catch (error) {
    c.deps.log.warn('[sync] rename delete-of-old failed', from, error);
    leftOriginal = error;
  }
  c.store.update((s) => {
    const old = s.buffers[from] ?? buffer;
    const buffers = { ...s.buffers };
    delete buffers[from];
    const hash = outcome.kind === 'ack' && outcome.newHash ? outcome.newHash : old.contentHash;
    buffers[to] = { ...old, path: to, contentHash: hash, baseHash: hash };
    return { buffers };
  });
  // The move is not reported as done while the old file is still there.
  if (leftOriginal !== null) throw new RenameLeftOriginalError(from, to, leftOriginal);
  return true;
}

export async function createFile(c: SyncController, path: string, content = ''): Promise<boolean> {
  requireGame(c);
  if (c.store.get().buffers[path] || c.manifestEntry(path)) fail(`Cannot create: ${path} already exists`);
  if (!canSend(c)) {
    // A browser without its socket writes the new file through the API server.
    const answer = await c.deps.saveFileOnApi(c.gameId as number, path, { content, encoding: 'utf-8', expected_hash: null });
    if ('server_hash' in answer) fail(`Cannot create: ${path} was created by someone else`);
    return true;
  }
  const outcome = await pushEdit(c, path, content, 'utf-8', null, FILE_OP_WAIT_MS);
  if (outcome.kind === 'timeout') fail('create_file timed out');
  if (outcome.kind === 'conflict') fail(`Cannot create: ${path} was created by someone else`);
  if (outcome.kind === 'error') fail(outcome.error.message || outcome.error.code);
  return true;
}

export async function createFolder(c: SyncController, path: string): Promise<boolean> {
  requireGame(c);
  const folder = path.replace(/\/+$/, '');
  if (c.manifest.some((e) => e.path === folder || e.path.startsWith(`${folder}/`))) fail(`Cannot create folder: ${path} already exists`);
  const socket = browserSocket(c);
  if (!socket) {
    await c.deps.createFolderOnApi(c.gameId as number, folder);
    return true;
  }
  const requestId = nextRequestId();
  const answer = c.tables.awaitAnswer(requestId, FILE_OP_WAIT_MS);
  try {
    socket.send({ type: 'mkdir', request_id: requestId, path: folder });
  } catch (error) {
    c.tables.dropWaiters(requestId);
    throw error;
  }
  const outcome = await answer;
  if (outcome.kind === 'timeout') fail('mkdir timed out');
  if (outcome.kind === 'error') fail(outcome.error.message || outcome.error.code);
  return true;
}
