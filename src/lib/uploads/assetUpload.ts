// Uploading the user's files: a local size check by kind, then init, a direct PUT to the
// presigned address, complete, and polling until the server's malware scan has finished.
// Transient failures are retried with growing delays; everything can be cancelled.
import axios from 'axios';
import { apiPath, seg } from '../api/apiPath';
import type { ApiClient } from '../api/client';

const MiB = 1024 * 1024;
export const ASSET_KINDS: Record<string, { maxBytes: number; extensions: string[] }> = {
  image: { maxBytes: 5 * MiB, extensions: ['png', 'jpg', 'jpeg', 'webp', 'gif', 'svg', 'bmp', 'tga', 'hdr', 'exr'] },
  '3d': { maxBytes: 100 * MiB, extensions: ['glb', 'gltf', 'fbx', 'obj', 'dae'] },
  audio: { maxBytes: 10 * MiB, extensions: ['mp3', 'wav', 'ogg', 'flac', 'aac'] },
  video: { maxBytes: 50 * MiB, extensions: ['mp4', 'webm'] },
  font: { maxBytes: 2 * MiB, extensions: ['ttf', 'otf', 'woff', 'woff2'] },
  data: { maxBytes: 5 * MiB, extensions: ['json', 'csv', 'txt', 'md'] },
  archive: { maxBytes: 100 * MiB, extensions: ['zip'] },
};
const FINAL_SCANS = new Set(['clean', 'malicious', 'error']);
const POLL_EVERY_MS = 2000;
const POLL_LIMIT_MS = 5 * 60_000;
const POLL_MAX_FAILURES = 5;

export function assetKindOf(filename: string): string | null {
  const dot = filename.lastIndexOf('.');
  if (dot < 0) return null;
  const ext = filename.slice(dot + 1).toLowerCase();
  return Object.keys(ASSET_KINDS).find((k) => ASSET_KINDS[k].extensions.includes(ext)) ?? null;
}

export interface UploadInit {
  asset_id: number;
  upload_url: string;
  required_headers?: Record<string, string>;
}

export interface UploadedAsset {
  id: number;
  filename: string;
  size: number;
  asset_kind: string;
  scan_status: string;
  created_at: string;
}

export class AssetUploadError extends Error {
  code: string;
  status?: number;
  offendingIds?: number[];
  assetKind?: string;
  maxBytes?: number;
  quota?: string;
  usedBytes?: number;
  limitBytes?: number;
  constructor(message: string, code: string, fields: Partial<Omit<AssetUploadError, 'message' | 'code' | 'name'>> = {}) {
    super(message);
    this.name = 'AssetUploadError';
    this.code = code;
    Object.assign(this, fields);
  }
}

const isCancel = (error: unknown) =>
  axios.isCancel(error) || (error as { name?: string })?.name === 'CanceledError' || (error as { name?: string })?.name === 'AbortError';

export function isRetryableUploadError(error: unknown): boolean {
  if (isCancel(error)) return false;
  if (error instanceof AssetUploadError) {
    if (['upload_cancelled', 'poll_cancelled', 'quota_exceeded'].includes(error.code)) return false;
    if (error.status === undefined) return true;
    return error.status >= 500 || error.status === 408 || error.status === 429;
  }
  const e = error as { response?: { status?: number; data?: { error?: unknown } }; message?: string; code?: string };
  if (e?.response?.data?.error === 'quota_exceeded') return false;
  if (!e?.response) return true; // network, aborted by time-out
  const status = e.response.status ?? 0;
  return status >= 500 || status === 408 || status === 429;
}

export interface RetryOptions {
  retries?: number;
  baseDelayMs?: number;
  maxDelayMs?: number;
  isRetryable?(error: unknown): boolean;
  signal?: AbortSignal;
  onRetry?(attempt: number, error: unknown): void;
  /** Waits; tests pass a fake. */
  sleep?(ms: number, signal?: AbortSignal): Promise<void>;
  random?(): number;
}

const cancelled = () => new AssetUploadError('Upload cancelled', 'upload_cancelled');

function sleepFor(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(cancelled());
    const id = setTimeout(resolve, ms);
    signal?.addEventListener('abort', () => (clearTimeout(id), reject(cancelled())), { once: true });
  });
}

export async function withRetry<T>(operation: (attempt: number) => Promise<T>, o: RetryOptions = {}): Promise<T> {
  const retries = o.retries ?? 3;
  const base = o.baseDelayMs ?? 600;
  const max = o.maxDelayMs ?? 8000;
  const retryable = o.isRetryable ?? isRetryableUploadError;
  const sleep = o.sleep ?? sleepFor;
  const random = o.random ?? Math.random;
  for (let attempt = 0; ; attempt++) {
    if (o.signal?.aborted) throw cancelled();
    try {
      return await operation(attempt);
    } catch (error) {
      if (o.signal?.aborted || isCancel(error)) throw cancelled();
      if (attempt >= retries || !retryable(error)) throw error;
      o.onRetry?.(attempt + 1, error);
      await sleep(Math.min(max, base * 2 ** attempt) + random() * base, o.signal);
    }
  }
}

/** An API failure as an upload error with the server's code, message and quota fields. */
export function uploadErrorOf(error: unknown, stepCode: string, filename?: string): AssetUploadError {
  if (error instanceof AssetUploadError) return error;
  if (isCancel(error)) return cancelled();
  const e = error as { response?: { status?: number; data?: Record<string, unknown> }; message?: string };
  const body = e?.response?.data ?? {};
  const message = (typeof body.message === 'string' && body.message) || e?.message || 'Asset upload failed';
  const code = typeof body.error === 'string' ? body.error : stepCode;
  const fields: Partial<AssetUploadError> = { status: e?.response?.status };
  if (Array.isArray(body.asset_ids)) fields.offendingIds = body.asset_ids as number[];
  if (typeof body.used_bytes === 'number') fields.usedBytes = body.used_bytes;
  if (typeof body.limit_bytes === 'number') fields.limitBytes = body.limit_bytes;
  if (code === 'quota_exceeded' && /storage/i.test(message)) fields.quota = 'storage';
  if (code === 'file_too_large') {
    fields.assetKind =
      (typeof body.asset_kind === 'string' ? body.asset_kind : null) ?? (filename ? (assetKindOf(filename) ?? undefined) : undefined);
    const mb = /(\d+(?:\.\d+)?)\s*MB/i.exec(message);
    fields.maxBytes = typeof body.max_bytes === 'number' ? body.max_bytes : mb ? Math.round(Number(mb[1]) * MiB) : undefined;
  }
  return new AssetUploadError(message, code, fields);
}

export interface UploadProgress {
  loaded: number;
  total: number;
  percentage: number;
}

export interface UploadOptions {
  signal?: AbortSignal;
  onInit?(init: UploadInit): void;
  resumeInit?: UploadInit;
  retry?: Omit<RetryOptions, 'signal'>;
  /** Waits between status polls; tests pass a fake. */
  sleep?(ms: number, signal?: AbortSignal): Promise<void>;
  now?(): number;
}

function checkSize(file: File): void {
  const kind = assetKindOf(file.name);
  if (!kind) return;
  const max = ASSET_KINDS[kind].maxBytes;
  if (file.size > max) {
    throw new AssetUploadError(`File exceeds the ${Math.round(max / MiB)} MB limit for ${kind} assets.`, 'file_too_large', {
      status: 400,
      assetKind: kind,
      maxBytes: max,
    });
  }
}

async function putFile(init: UploadInit, file: File, onProgress: (p: UploadProgress) => void, signal?: AbortSignal) {
  try {
    // The presigned address carries its own authorisation: no sign-in key goes to storage.
    await axios.put(init.upload_url, file, {
      headers: { ...(init.required_headers ?? {}) },
      signal,
      timeout: 0,
      transformRequest: [(data) => data],
      onUploadProgress: (e) => {
        const total = e.total ?? file.size;
        onProgress({ loaded: e.loaded, total, percentage: Math.min(100, Math.round((e.loaded / Math.max(1, total)) * 100)) });
      },
    });
  } catch (error) {
    if (isCancel(error) || signal?.aborted) throw cancelled();
    const status = (error as { response?: { status?: number } }).response?.status;
    throw new AssetUploadError('Direct S3 upload failed. Check your network and try again.', 's3_put_failed', { status });
  }
}

async function pollScan(api: ApiClient, asset: UploadedAsset, o: UploadOptions): Promise<UploadedAsset> {
  const now = o.now ?? Date.now;
  const sleep = o.sleep ?? sleepFor;
  const deadline = now() + POLL_LIMIT_MS;
  let failures = 0;
  while (now() < deadline) {
    try {
      await sleep(POLL_EVERY_MS, o.signal);
    } catch {
      throw new AssetUploadError('Upload cancelled', 'poll_cancelled');
    }
    try {
      const status = await api.get<UploadedAsset>(apiPath`/games/upload-asset/${seg.id(asset.id)}/status/`, { signal: o.signal });
      failures = 0;
      if (FINAL_SCANS.has(status.scan_status)) return status;
    } catch (error) {
      if (o.signal?.aborted) throw new AssetUploadError('Upload cancelled', 'poll_cancelled');
      const mapped = uploadErrorOf(error, 'upload_status_failed');
      if (!isRetryableUploadError(mapped)) throw mapped;
      if (++failures >= POLL_MAX_FAILURES)
        throw new AssetUploadError('Lost connection while checking scan status; please retry.', 'scan_status_unreachable');
    }
  }
  throw new AssetUploadError('Scan did not finish in time; please retry', 'scan_timeout');
}

export async function uploadAsset(
  api: ApiClient,
  file: File,
  onProgress: (p: UploadProgress) => void,
  options: UploadOptions | AbortSignal = {},
): Promise<UploadedAsset> {
  const o: UploadOptions = options instanceof AbortSignal ? { signal: options } : options;
  const retry = { ...o.retry, signal: o.signal };
  checkSize(file);
  const init =
    o.resumeInit ??
    (await withRetry(async () => {
      try {
        return await api.post<UploadInit>(
          '/games/upload-asset/init/',
          { filename: file.name, file_size: file.size, content_type: file.type || 'application/octet-stream' },
          { signal: o.signal },
        );
      } catch (error) {
        throw uploadErrorOf(error, 'upload_init_failed', file.name);
      }
    }, retry));
  o.onInit?.(init);
  await withRetry(async (attempt) => {
    if (attempt > 0) onProgress({ loaded: 0, total: file.size, percentage: 0 });
    await putFile(init, file, onProgress, o.signal);
  }, retry);
  const done = await withRetry(async () => {
    try {
      return await api.post<UploadedAsset>('/games/upload-asset/complete/', { asset_id: init.asset_id }, { signal: o.signal });
    } catch (error) {
      throw uploadErrorOf(error, 'upload_complete_failed', file.name);
    }
  }, retry);
  return FINAL_SCANS.has(done.scan_status) ? done : pollScan(api, done, o);
}

export async function deleteAsset(api: ApiClient, id: number): Promise<void> {
  try {
    await api.delete(apiPath`/games/upload-asset/${seg.id(id)}/`);
  } catch (error) {
    throw uploadErrorOf(error, 'upload_delete_failed');
  }
}

export interface AssetList {
  results: UploadedAsset[];
  count: number;
  usage?: { used_bytes?: number; limit_bytes?: number };
}

export async function listAssets(api: ApiClient, query: { status?: string; limit?: number; offset?: number } = {}): Promise<AssetList> {
  const params: Record<string, string | number> = { status: query.status ?? 'clean', limit: query.limit ?? 100 };
  if (query.offset) params.offset = query.offset;
  try {
    return await api.get<AssetList>('/games/my-assets/', { params });
  } catch (error) {
    throw uploadErrorOf(error, 'upload_list_failed');
  }
}

/** The user-facing text of an upload failure (the prompt bar's formatter). */
export function uploadErrorText(error: unknown, t: (key: string, vars?: Record<string, unknown>) => string): string {
  const e = error instanceof AssetUploadError ? error : null;
  if (e?.code === 'file_too_large') {
    const limit = e.maxBytes ? `${Math.round(e.maxBytes / MiB)} MB` : '';
    return t('upload.tooBig', { kind: e.assetKind ?? '', limit });
  }
  if (e?.code === 'unsupported_type') return t('upload.unsupported');
  if (e?.code === 'quota_exceeded' && e.quota === 'storage') return t('upload.storageFull');
  return t('upload.failed');
}
