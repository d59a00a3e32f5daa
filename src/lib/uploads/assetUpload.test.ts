import { afterEach, describe, expect, it, vi } from 'vitest';
import { SEED_KEY } from '../../../web-tests/fixture-server/fixture.mjs';
import { serveFixtureApi } from '../../test/fixtureApi';
import { MemoryStorage } from '../../test/memoryStorage';
import { createApiClient } from '../api/client';
import { createSafeStorage } from '../storage/safeStorage';
import { AssetUploadError, isRetryableUploadError, uploadAsset, uploadErrorOf, withRetry } from './assetUpload';

const ORIGIN = 'http://api.test';
const { fixture } = serveFixtureApi(ORIGIN);
const quiet = { log() {}, warn() {}, error() {} };

function client() {
  const backing = new MemoryStorage();
  const storage = createSafeStorage(() => backing);
  storage.set('auth_token', SEED_KEY);
  return createApiClient({ baseURL: `${ORIGIN}/api`, apiOrigin: ORIGIN, storage, logger: quiet });
}
const file = (name: string, bytes: number, type = '') => new File([new Uint8Array(bytes)], name, { type });
const noWait = { sleep: async () => {}, random: () => 0 };
const calls = (path: string) => fixture.requests({ path }).length;

afterEach(() => vi.useRealTimers());

describe('withRetry', () => {
  it('waits min(max, base·2^n) plus jitter between tries and stops at the retry limit', async () => {
    const waits: number[] = [];
    const op = vi.fn(async () => {
      throw new AssetUploadError('busy', 'upload_init_failed', { status: 503 });
    });
    await expect(
      withRetry(op, { retries: 4, baseDelayMs: 600, maxDelayMs: 2000, random: () => 0.5, sleep: async (ms) => void waits.push(ms) }),
    ).rejects.toThrow('busy');
    expect(op).toHaveBeenCalledTimes(5);
    expect(waits).toEqual([900, 1500, 2300, 2300]);
  });

  it('gives up at once on an error that is not retryable or when aborted', async () => {
    const op = vi.fn(async () => {
      throw new AssetUploadError('bad', 'invalid', { status: 400 });
    });
    await expect(withRetry(op, noWait)).rejects.toThrow('bad');
    expect(op).toHaveBeenCalledTimes(1);
    const controller = new AbortController();
    controller.abort();
    await expect(withRetry(async () => 1, { signal: controller.signal })).rejects.toMatchObject({ code: 'upload_cancelled' });
  });

  it.each([
    [new AssetUploadError('x', 'a'), true],
    [new AssetUploadError('x', 'a', { status: 502 }), true],
    [new AssetUploadError('x', 'a', { status: 429 }), true],
    [new AssetUploadError('x', 'a', { status: 408 }), true],
    [new AssetUploadError('x', 'a', { status: 404 }), false],
    [new AssetUploadError('x', 'quota_exceeded', { status: 503 }), false],
    [new AssetUploadError('x', 'upload_cancelled'), false],
    [{ message: 'Network Error' }, true],
    [{ response: { status: 500, data: { error: 'quota_exceeded' } } }, false],
    [{ response: { status: 503, data: {} } }, true],
    [{ response: { status: 400, data: {} } }, false],
  ])('%o retryable: %s', (error, want) => expect(isRetryableUploadError(error)).toBe(want));
});

describe('error mapping', () => {
  it('reads the server code, quota fields and a too-large limit from the message', () => {
    const quota = uploadErrorOf(
      { response: { status: 400, data: { error: 'quota_exceeded', message: 'Your storage is full', used_bytes: 9, limit_bytes: 10 } } },
      'upload_init_failed',
    );
    expect([quota.code, quota.quota, quota.usedBytes, quota.limitBytes]).toEqual(['quota_exceeded', 'storage', 9, 10]);
    const big = uploadErrorOf(
      { response: { status: 400, data: { error: 'file_too_large', message: 'Over the 5 MB limit' } } },
      'upload_init_failed',
      'hero.png',
    );
    expect([big.assetKind, big.maxBytes]).toEqual(['image', 5 * 1024 * 1024]);
    expect(uploadErrorOf({ message: 'boom' }, 'upload_init_failed').code).toBe('upload_init_failed');
  });
});

describe('uploadAsset against the fixture', () => {
  it('uploads, waits for the scan and reports progress; the storage PUT carries no sign-in key', async () => {
    const progress: number[] = [];
    const asset = await uploadAsset(client(), file('ship.glb', 2048, 'model/gltf-binary'), (p) => progress.push(p.percentage), {
      sleep: async () => {},
      retry: noWait,
    });
    expect([asset.filename, asset.asset_kind, asset.scan_status]).toEqual(['ship.glb', '3d', 'clean']);
    expect(progress.at(-1)).toBe(100);
    const [put] = fixture.requests({ method: 'PUT', path: `/__storage/assets/${asset.id}/` });
    expect(put.headers.authorization).toBeUndefined();
    expect(put.headers['content-type']).toBe('model/gltf-binary');
  });

  it('refuses a 6 MiB picture locally but sends a 6 MiB file of unknown kind to the server', async () => {
    await expect(uploadAsset(client(), file('big.png', 6 * 1024 * 1024), () => {})).rejects.toMatchObject({
      code: 'file_too_large',
      status: 400,
      message: 'File exceeds the 5 MB limit for image assets.',
    });
    expect(calls('/api/games/upload-asset/init/')).toBe(0);
    await expect(uploadAsset(client(), file('big.xyz', 6 * 1024 * 1024), () => {}, { retry: noWait })).rejects.toMatchObject({
      code: 'unsupported_type',
    });
    expect(calls('/api/games/upload-asset/init/')).toBe(1);
  });

  it('retries a 503 on init three times, and not a 400', async () => {
    fixture.script({ method: 'POST', path: '/api/games/upload-asset/init/', status: 503, times: 3 });
    const asset = await uploadAsset(client(), file('a.png', 10), () => {}, { sleep: async () => {}, retry: noWait });
    expect(asset.scan_status).toBe('clean');
    expect(calls('/api/games/upload-asset/init/')).toBe(4);
    fixture.script({ method: 'POST', path: '/api/games/upload-asset/init/', status: 400, times: 1 });
    await expect(uploadAsset(client(), file('b.png', 10), () => {}, { retry: noWait })).rejects.toBeInstanceOf(AssetUploadError);
    expect(calls('/api/games/upload-asset/init/')).toBe(5);
  });

  it('survives four failing status polls and fails on the fifth in a row', async () => {
    fixture.model.uploads.scanPolls = 2;
    fixture.script({ method: 'GET', path: '/api/games/upload-asset/:id/status/', status: 503, times: 4 });
    const ok = await uploadAsset(client(), file('c.wav', 10), () => {}, { sleep: async () => {}, retry: noWait });
    expect(ok.scan_status).toBe('clean');
    fixture.script({ method: 'GET', path: '/api/games/upload-asset/:id/status/', status: 503, times: 5 });
    await expect(uploadAsset(client(), file('d.wav', 10), () => {}, { sleep: async () => {}, retry: noWait })).rejects.toMatchObject({
      code: 'scan_status_unreachable',
    });
  });

  it('times out a scan that never finishes', async () => {
    fixture.model.uploads.scanPolls = 1_000_000;
    let now = 0;
    // Each wait stands for a minute, so the five-minute deadline passes after a few polls.
    const run = uploadAsset(client(), file('e.zip', 10), () => {}, {
      sleep: async () => void (now += 60_000),
      now: () => now,
      retry: noWait,
    });
    await expect(run).rejects.toMatchObject({ code: 'scan_timeout' });
  });

  it('stops with upload_cancelled when aborted during the PUT, with no later request', async () => {
    const controller = new AbortController();
    const held = fixture.script({ method: 'PUT', path: '/__storage/assets/:id/', hold: true });
    void held;
    const run = uploadAsset(client(), file('f.png', 10), () => {}, { signal: controller.signal, retry: noWait });
    await vi.waitFor(() => expect(fixture.requests({ method: 'PUT' }).length).toBe(1));
    controller.abort();
    await expect(run).rejects.toMatchObject({ code: 'upload_cancelled' });
    expect(calls('/api/games/upload-asset/complete/')).toBe(0);
  });
});
