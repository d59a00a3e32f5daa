// Brings the mirror folder in line with the cloud after each snapshot: uploads files
// that exist only here, fetches or uploads each cloud file, retries passing failures,
// verifies every file by hash and repairs what still differs once. Local hashes are
// asked for a whole list at a time: one bridge call per file costs more than the file.
import { INLINE_MAX_BYTES, isEngineGenerated, isProtectedPath } from '../syncRules';
import type { SyncController } from './controller';
import { nextRequestId } from './requests';
import type { FileReadResult, SyncFileEntry } from './types';

export const WORKERS = 6;
export const ROUNDS = 3;
const ROUND_PAUSE_MS = 500;
const READ_WAIT_MS = 30_000;
const LARGE_READ_WAIT_MS = 600_000;
const UPLOAD_WAIT_MS = 20_000;
const HASH_BATCH = 1_000;
const PERMANENT = /^(not_found|write_blocked|file_too_large|invalid_path):/;

export function isPermanentFailure(message: string): boolean {
  return PERMANENT.test(message);
}

export function readWaitMs(size: number | undefined): number {
  return size !== undefined && size > INLINE_MAX_BYTES ? LARGE_READ_WAIT_MS : READ_WAIT_MS;
}

const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

/** Local hash of each path: a hash, or null when no readable file is there. */
export type LocalHashes = ReadonlyMap<string, string | null>;

/**
 * The local hashes of `paths`, asked in batches; null when a batch failed, and the
 * caller then asks per file.
 */
export async function localHashes(c: SyncController, paths: readonly string[]): Promise<LocalHashes | null> {
  const bridge = await c.native();
  const out = new Map<string, string | null>();
  for (let i = 0; i < paths.length; i += HASH_BATCH) {
    const batch = paths.slice(i, i + HASH_BATCH);
    let hashes: unknown;
    try {
      hashes = await bridge.invoke<Array<string | null>>('hash_local_mirror_file', { gameId: c.gameArg, paths: batch });
    } catch (error) {
      c.deps.log.debug('[sync] batched hash_local_mirror_file failed, asking per file', messageOf(error));
      return null;
    }
    if (!Array.isArray(hashes) || hashes.length !== batch.length) return null;
    batch.forEach((path, k) => out.set(path, typeof hashes[k] === 'string' ? hashes[k] : null));
  }
  return out;
}

/** request_file itself failed (no session runs, for example): nothing was asked. */
export class RequestCallError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'RequestCallError';
  }
}

/** Sends request_file and waits for its answer. */
export async function requestFile(c: SyncController, path: string, waitMs: number): Promise<FileReadResult> {
  const bridge = await c.native();
  const requestId = nextRequestId();
  const answer = c.tables.awaitRead(requestId, path, waitMs);
  try {
    await bridge.invoke('request_file', { gameId: c.gameArg, requestId, path });
  } catch (error) {
    c.tables.failRead(requestId, new RequestCallError(messageOf(error)));
  }
  return answer;
}

interface WriteResult {
  wrote: boolean;
  skipped_reason?: string | null;
}

/**
 * Writes fetched content into the mirror folder, unless the path changed since the
 * fetch began (`generation`) or the cloud moved on to another version.
 */
export function writeFetched(c: SyncController, path: string, result: FileReadResult, generation: number): Promise<boolean> {
  return c.lanes.run(path, async () => {
    const entry = c.manifestEntry(path);
    if (c.lanes.generation(path) !== generation || (entry && entry.contentHash !== result.contentHash)) {
      c.deps.log.debug('[sync] fetched content is stale, not written', path);
      return false;
    }
    const bridge = await c.native();
    const written = await bridge.invoke<WriteResult>('write_local_mirror_file', {
      gameId: c.gameArg,
      path,
      content: result.content,
      encoding: result.encoding,
      contentHash: result.contentHash,
    });
    if (written?.skipped_reason === 'unsupported_name') c.unwritable.add(path);
    return written?.wrote === true;
  });
}

interface FetchIntoMirrorResult {
  wrote: boolean;
  skipped_reason?: string | null;
  content_hash?: string | null;
}

/** What mirroring one file did; `hash`: what the file now holds, when the core said. */
export interface MirrorOutcome {
  wrote: boolean;
  hash?: string;
}

/**
 * Has the core fetch the file and write it into the folder itself, so its content never
 * crosses the bridge. The core refuses content that a newer change of the path
 * overtook on its way; the lane check here covers changes that came before the call.
 * Null when the cloud sends the file by reference: the page's own road takes it.
 */
async function fetchIntoMirror(c: SyncController, path: string, cloudHash: string, generation: number): Promise<MirrorOutcome | null> {
  const call = await c.lanes.run(path, async () => {
    if (overtaken(c, path, generation, cloudHash)) return null;
    const bridge = await c.native();
    const answer = bridge.invoke<FetchIntoMirrorResult>('fetch_local_mirror_file', { gameId: c.gameArg, path, cloudHash });
    answer.catch(() => undefined); // awaited below, once the lane is free again
    return { answer };
  });
  if (!call) {
    c.deps.log.debug('[sync] fetched content is stale, not written', path);
    return { wrote: false };
  }
  const result = await call.answer;
  const reason = result?.skipped_reason;
  if (reason === 'by_reference') return null;
  if (reason === 'unsupported_name') c.unwritable.add(path);
  if (reason === 'stale') c.deps.log.debug('[sync] fetched content is stale, not written', path);
  const hash = typeof result?.content_hash === 'string' ? result.content_hash : undefined;
  return { wrote: result?.wrote === true, hash };
}

/** Any write to the path since `generation`, or a cloud that moved on from `cloudHash`. */
function overtaken(c: SyncController, path: string, generation: number, cloudHash: string): boolean {
  const entry = c.manifestEntry(path);
  return c.lanes.generation(path) !== generation || (!!entry && entry.contentHash !== cloudHash);
}

/** A save still waiting for its answer, or the path overtaken (a save of ours the cloud took since the pass listed it). */
function newerWriter(c: SyncController, path: string, generation: number, cloudHash: string): boolean {
  return c.savingHashes.has(path) || overtaken(c, path, generation, cloudHash);
}

/** A refused save stays the user's to settle: the pass never uploads it behind their back. */
function hasRefusedSave(c: SyncController, path: string): boolean {
  return c.store.get().pendingConflicts.some((p) => p.path === path && p.localContent !== undefined);
}

/**
 * `localHash` is what a batch found on disk just before (null: no file), when known;
 * without a local file the decision is "download" and need not be asked for.
 */
export async function mirrorOneFile(
  c: SyncController,
  path: string,
  cloudHash?: string,
  size?: number,
  localHash?: string | null,
): Promise<MirrorOutcome> {
  if (!c.deps.isDesktop) return { wrote: false };
  if (isProtectedPath(path) || c.unwritable.has(path)) return { wrote: false };
  const generation = c.lanes.generation(path);
  const bridge = await c.native();
  if (isEngineGenerated(path)) {
    if (localHash !== undefined) {
      if (localHash !== null) return { wrote: false };
    } else {
      try {
        const hash = await bridge.invoke<string | null>('hash_local_mirror_file', { gameId: c.gameArg, path });
        if (hash) return { wrote: false };
      } catch {
        // an unreadable local file is fetched again
      }
    }
  }
  if (cloudHash && localHash !== null) {
    try {
      const action = await bridge.invoke<{ action: string; local_size: number }>('mirror_file_action', {
        gameId: c.gameArg,
        path,
        cloudHash,
      });
      if (action.action === 'in_sync') return { wrote: false };
      if (action.action === 'upload' && !hasRefusedSave(c, path)) {
        // The decision was asked outside the lane: a save or edit that came since owns
        // the path, and uploading the same content again would only race its answer.
        const took = await c.lanes.run(path, () =>
          newerWriter(c, path, generation, cloudHash) ? Promise.resolve(true) : uploadLocalFile(c, path, cloudHash, action.local_size),
        );
        if (took) return { wrote: false };
      }
    } catch (error) {
      if (error instanceof UploadFailedError) throw error;
      c.deps.log.debug('[sync] mirror_file_action failed, falling back to fetch', path);
    }
  }
  if (cloudHash && bridge.fetchesIntoMirror && readWaitMs(size) === READ_WAIT_MS) {
    const fetched = await fetchIntoMirror(c, path, cloudHash, generation);
    if (fetched) return fetched;
  }
  const result = await requestFile(c, path, readWaitMs(size));
  if (result.mirrored) return { wrote: true };
  return { wrote: await writeFetched(c, path, result, generation) };
}

class UploadFailedError extends Error {}

/** Uploads one local file; true when the cloud took it (or the file already holds the cloud's copy), false when it was refused. */
export async function uploadLocalFile(c: SyncController, path: string, expectedHash: string | null, size: number | null): Promise<boolean> {
  const bridge = await c.native();
  const gameId = c.gameArg;
  const refused = (code: string) => {
    c.deps.log.warn(`[sync] engine refused the local change to ${path} (${code})`);
    return false;
  };
  let newHash: string;
  if (size !== null && size > INLINE_MAX_BYTES) {
    try {
      newHash = await bridge.invoke<string>('push_local_file_raw', { gameId, path, expectedHash });
    } catch (error) {
      const message = messageOf(error);
      const code = /^(conflict|write_blocked):/.exec(message)?.[1];
      if (code) return refused(code);
      throw new UploadFailedError(message);
    }
  } else {
    let read: { content: string; encoding: string; content_hash: string };
    try {
      read = await bridge.invoke('read_local_file', { gameId, path });
    } catch (error) {
      throw new UploadFailedError(messageOf(error));
    }
    // A fetch of the cloud's copy can land between the decision and this read: the file
    // then holds what the cloud has, and sending it back would be a needless put.
    if (expectedHash !== null && read.content_hash === expectedHash) return true;
    const requestId = nextRequestId();
    const answer = c.tables.awaitAnswer(requestId, UPLOAD_WAIT_MS);
    try {
      await bridge.invoke('push_local_edit', { gameId, requestId, path, content: read.content, encoding: read.encoding, expectedHash });
    } catch (error) {
      c.tables.dropWaiters(requestId);
      throw new UploadFailedError(messageOf(error));
    }
    const outcome = await answer;
    if (outcome.kind === 'timeout') throw new UploadFailedError(`upload of ${path} got no answer`);
    if (outcome.kind !== 'ack') return refused(outcome.kind);
    if (!outcome.newHash) return refused('ack');
    newHash = outcome.newHash;
  }
  const entry = c.manifestEntry(path);
  if (entry) c.setManifestEntry({ ...entry, contentHash: newHash, size: size ?? entry.size });
  c.deps.log.info(`[sync] uploaded ${path}, changed on this computer since its last sync`);
  return true;
}

async function eachWithWorkers<T>(items: readonly T[], work: (item: T) => Promise<void>): Promise<void> {
  let next = 0;
  const worker = async () => {
    while (next < items.length) await work(items[next++]);
  };
  await Promise.all(Array.from({ length: Math.min(WORKERS, items.length) }, worker));
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** One pass; true when the folder converged, false when it did not or a newer pass took over. */
export async function runMirrorPass(c: SyncController): Promise<boolean> {
  const { deps, store } = c;
  if (!deps.isDesktop) return true;
  if (c.gameId === null) return false;
  const number = ++c.passNumber;
  const stale = () => c.passNumber !== number;
  const copy = c.manifest.slice();
  deps.log.info(`[sync] mirror pass start: manifest=${copy.length} rendered=${store.get().fileTree.length} streamed=${c.streamed}`);
  const bridge = await c.native();

  // Files that exist only on this computer go up first.
  let fresh: Array<{ path: string; size: number }> = [];
  try {
    fresh =
      (await bridge.invoke<Array<{ path: string; size: number }> | null>('new_local_files', {
        gameId: c.gameArg,
        cloudPaths: copy.map((e) => e.path),
      })) ?? [];
  } catch {
    deps.log.warn('[sync] new_local_files failed');
  }
  for (const file of fresh) {
    if (stale()) return false;
    try {
      await c.lanes.run(file.path, () => uploadLocalFile(c, file.path, null, file.size));
    } catch {
      deps.log.warn('[sync] upload of a new local file failed', file.path);
    }
  }
  if (stale()) return false;

  const converge = (counter: number) => {
    c.convergedAt = counter;
    c.converged = true;
    store.update({ localMirrorReady: true, mirrorErrors: null, mirrorProgress: null });
    return true;
  };
  if (copy.length === 0) return converge(c.changeCounter);

  const progress = { total: copy.length, downloaded: 0, skipped: 0, errors: 0 };
  store.update({ mirrorProgress: { ...progress } });
  // Progress reaches React at most once per frame, not once per file.
  let progressQueued = false;
  const publishProgress = () => {
    if (progressQueued) return;
    progressQueued = true;
    deps.nextFrame(() => {
      progressQueued = false;
      if (!stale() && store.get().mirrorProgress) store.update({ mirrorProgress: { ...progress } });
    });
  };
  let todo: SyncFileEntry[] = copy;
  for (let round = 1; round <= ROUNDS && todo.length > 0; round++) {
    const transient: SyncFileEntry[] = [];
    let permanent = 0;
    const local = await localHashes(
      c,
      todo.map((e) => e.path),
    );
    if (stale()) return false;
    await eachWithWorkers(todo, async (entry) => {
      if (stale()) return;
      try {
        const { wrote } = await mirrorOneFile(c, entry.path, entry.contentHash, entry.size, local?.get(entry.path));
        if (wrote) progress.downloaded += 1;
        else progress.skipped += 1;
      } catch (error) {
        if (isPermanentFailure(messageOf(error))) permanent += 1;
        else transient.push(entry);
        deps.log.warn(`[sync] mirror failed for ${entry.path} (round ${round})`, messageOf(error));
      }
      if (stale()) return;
      progress.errors = transient.length + permanent;
      publishProgress();
    });
    if (stale()) return false;
    todo = transient;
    if (todo.length > 0 && round < ROUNDS) {
      await sleep(ROUND_PAUSE_MS * round);
      if (stale()) return false;
    }
  }

  // Verification against the manifest as it is now, with the live changes of the rounds.
  const counter = c.changeCounter;
  const check = c.manifest.filter((e) => !c.unwritable.has(e.path));
  const differing: SyncFileEntry[] = [];
  const agrees = (entry: SyncFileEntry, hash: string | null) =>
    isEngineGenerated(entry.path) ? hash !== null : hash === entry.contentHash;
  const matches = async (entry: SyncFileEntry) => {
    let hash: string | null = null;
    try {
      hash = await bridge.invoke<string | null>('hash_local_mirror_file', { gameId: c.gameArg, path: entry.path });
    } catch {
      hash = null;
    }
    return agrees(entry, hash);
  };
  const found = await localHashes(
    c,
    check.map((e) => e.path),
  );
  if (stale()) return false;
  if (found) {
    for (const entry of check) if (!agrees(entry, found.get(entry.path) ?? null)) differing.push(entry);
  } else {
    await eachWithWorkers(check, async (entry) => {
      if (!stale() && !(await matches(entry))) differing.push(entry);
    });
    if (stale()) return false;
  }

  // Repair, one file at a time.
  const failed: string[] = [];
  for (const old of differing) {
    const entry = c.manifestEntry(old.path);
    if (!entry || c.unwritable.has(entry.path)) continue;
    try {
      const { hash } = await mirrorOneFile(c, entry.path, entry.contentHash, entry.size);
      if (stale()) return false;
      const current = c.manifestEntry(entry.path);
      // A hash the core reported with its write needs no second look at the file.
      const inLine = async (e: SyncFileEntry) => (hash !== undefined && agrees(e, hash)) || matches(e);
      if (current && !c.unwritable.has(current.path) && !(await inLine(current))) failed.push(entry.path);
    } catch (error) {
      if (stale()) return false;
      if (messageOf(error).startsWith('unsupported_name')) {
        c.unwritable.add(entry.path);
        continue;
      }
      deps.log.warn('[sync] convergence repair failed for', entry.path, messageOf(error));
      failed.push(entry.path);
    }
  }
  if (stale()) return false;

  if (failed.length === 0) {
    deps.log.info(`[sync] mirror pass converged: ${copy.length} files (downloaded=${progress.downloaded} skipped=${progress.skipped})`);
    return converge(counter);
  }
  deps.log.error(`[sync] mirror pass FAILED to converge; ${failed.length} file(s):`, failed);
  c.converged = false;
  store.update({ mirrorProgress: null, mirrorErrors: failed });
  return false;
}
