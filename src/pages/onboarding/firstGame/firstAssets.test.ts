import { describe, expect, test } from 'vitest';
import { AssetUploadError, type UploadedAsset } from '../../../lib/uploads/assetUpload';
import {
  admitted,
  anyBusy,
  cleanAssetIds,
  MAX_ASSET_FILES,
  progressed,
  removed,
  scanned,
  uploadFailed,
  uploading,
  type AssetFile,
} from './firstAssets';

const held = (n: number) => Array.from({ length: n }, (_, i) => uploading(`k${i}`, `f${i}.png`));
const asset = (id: number, scan_status: string): UploadedAsset => ({
  id,
  filename: 'a.png',
  size: 1,
  asset_kind: 'image',
  scan_status,
  created_at: '',
});

describe('the assets step', () => {
  test.each([
    [0, 3, 3],
    [5, 3, 3],
    [7, 3, 1],
    [MAX_ASSET_FILES, 1, 0],
  ])('holding %i files, %i picked: %i taken', (n, picked, taken) => {
    expect(
      admitted(
        held(n),
        Array.from({ length: picked }, (_, i) => i),
      ),
    ).toHaveLength(taken);
  });

  test('a file goes from its upload percentage to scanning once fully sent', () => {
    const half = progressed(held(1), 'k0', 40);
    expect(half[0]).toMatchObject({ state: 'uploading', percent: 40 });
    expect(progressed(half, 'k0', 100)[0].state).toBe('scanning');
  });

  test.each([
    ['clean', 'clean'],
    ['malicious', 'malicious'],
    ['error', 'error'],
  ])('a scan that ends %s', (scan, state) => expect(scanned(held(1), 'k0', asset(9, scan))[0]).toMatchObject({ state, assetId: 9 }));

  test.each([
    ['a refusal with 403 drops the file', new AssetUploadError('no', 'upload_init_failed', { status: 403 }), 0],
    ['a file too large stays with its reason', new AssetUploadError('big', 'file_too_large', { status: 400 }), 1],
    ['a network failure stays as failed', new Error('offline'), 1],
  ])('%s', (_name, error, left) => {
    const after = uploadFailed(held(1), 'k0', error);
    expect(after).toHaveLength(left);
    if (left) expect(after[0]).toMatchObject({ state: 'error', error });
  });

  test('only clean files give asset ids; the build waits while any is uploading or scanning', () => {
    let files: AssetFile[] = held(3);
    files = scanned(files, 'k0', asset(1, 'clean'));
    files = scanned(files, 'k1', asset(2, 'malicious'));
    expect(anyBusy(files)).toBe(true);
    expect(cleanAssetIds(files)).toEqual([1]);
    files = removed(files, 'k2');
    expect(anyBusy(files)).toBe(false);
    expect(anyBusy([])).toBe(false);
  });
});
