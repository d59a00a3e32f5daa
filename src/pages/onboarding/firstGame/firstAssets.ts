// The assets step's files: at most eight, each uploading, then scanning, then clean,
// malicious or failed. Only clean files reach the first build.
import { AssetUploadError, type UploadedAsset } from '../../../lib/uploads/assetUpload';

export const MAX_ASSET_FILES = 8;

export type AssetFileState = 'uploading' | 'scanning' | 'clean' | 'malicious' | 'error';

export interface AssetFile {
  key: string;
  name: string;
  state: AssetFileState;
  percent: number;
  assetId: number | null;
  /** Why an upload failed, shown under its name. */
  error: unknown;
}

/** The files taken from a pick or a drop: those beyond the remaining room are ignored. */
export function admitted<T>(held: readonly AssetFile[], picked: readonly T[]): T[] {
  return picked.slice(0, Math.max(0, MAX_ASSET_FILES - held.length));
}

export const uploading = (key: string, name: string): AssetFile => ({
  key,
  name,
  state: 'uploading',
  percent: 0,
  assetId: null,
  error: null,
});

const update = (files: readonly AssetFile[], key: string, change: (f: AssetFile) => AssetFile | null): AssetFile[] =>
  files.flatMap((f) => {
    if (f.key !== key) return [f];
    const next = change(f);
    return next ? [next] : [];
  });

/** Upload progress; the whole file sent means the server is scanning it. */
export const progressed = (files: readonly AssetFile[], key: string, percent: number) =>
  update(files, key, (f) => (f.state === 'uploading' ? { ...f, percent, state: percent >= 100 ? 'scanning' : 'uploading' } : f));

export function scanned(files: readonly AssetFile[], key: string, asset: UploadedAsset): AssetFile[] {
  const state: AssetFileState = asset.scan_status === 'clean' ? 'clean' : asset.scan_status === 'malicious' ? 'malicious' : 'error';
  return update(files, key, (f) => ({ ...f, state, percent: 100, assetId: asset.id }));
}

/** A failed upload shows its reason; one the server refused outright (403) is dropped. */
export function uploadFailed(files: readonly AssetFile[], key: string, error: unknown): AssetFile[] {
  const status = error instanceof AssetUploadError ? error.status : (error as { response?: { status?: number } } | null)?.response?.status;
  return update(files, key, (f) => (status === 403 ? null : { ...f, state: 'error', error }));
}

export const removed = (files: readonly AssetFile[], key: string) => update(files, key, () => null);

/** The build waits while any file is still uploading or being scanned. */
export const anyBusy = (files: readonly AssetFile[]) => files.some((f) => f.state === 'uploading' || f.state === 'scanning');

export const cleanAssetIds = (files: readonly AssetFile[]) =>
  files.flatMap((f) => (f.state === 'clean' && f.assetId !== null ? [f.assetId] : []));
