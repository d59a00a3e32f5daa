import { describe, expect, it } from 'vitest';
import { downloadUrl, FileRefRefused } from './fileRef';
import { nextDelay, type Ladder } from './reconnect';

describe('reconnect ladder', () => {
  const run = (uptimes: number[], random = () => 0.5) => {
    const ladder: Ladder = { index: 0 };
    let now = 1_000_000;
    return uptimes.map((up) => {
      const openedAt = up < 0 ? 0 : now;
      now += Math.max(0, up);
      const delay = nextDelay(ladder, now, openedAt, random);
      now += delay;
      return delay;
    });
  };

  it.each([
    [
      'drops after 5 s climb the ladder',
      [5_000, 5_000, 5_000, 5_000, 5_000, 5_000, 5_000],
      [1_000, 2_000, 5_000, 10_000, 30_000, 30_000, 30_000],
    ],
    ['drops after 40 s stay at one second', [40_000, 40_000, 40_000], [1_000, 1_000, 1_000]],
    ['sockets that never open climb too', [-1, -1, -1], [1_000, 2_000, 5_000]],
    ['a long connection resets a high rung', [5_000, 5_000, 5_000, 31_000, 5_000], [1_000, 2_000, 5_000, 1_000, 2_000]],
  ])('%s', (_name, uptimes, delays) => {
    expect(run(uptimes)).toEqual(delays);
  });

  it('jitters each delay between 80 % and 120 %, in whole milliseconds', () => {
    expect(run([5_000, 5_000], () => 0)).toEqual([800, 1_600]);
    expect(run([5_000, 5_000], () => 0.999999)).toEqual([1_200, 2_400]);
  });
});

describe('file reference download address', () => {
  it.each([
    ['wss://sync.test:8443/api/sync/42/ws?token=a%20b', '/files/x?id=1', 'https://sync.test:8443/api/files/x?id=1&token=a+b'],
    ['ws://127.0.0.1:9000/sync/42?token=t', '/raw/1?k=2', 'http://127.0.0.1:9000/raw/1?k=2&token=t'],
    ['ws://h/sync/1', '/raw/1', 'http://h/raw/1?token='],
    ['wss://h/x/sync/1?token=t&storage_backend=s3&x=1', '/raw?a=1', 'https://h/x/raw?a=1&token=t&storage_backend=s3'],
    ['wss://h/sync/1?token=%26evil%3D1', '/raw', 'https://h/raw?token=%26evil%3D1'],
  ])('%s with %s', (ws, ref, expected) => {
    expect(downloadUrl(ws, ref)).toBe(expected);
  });

  it.each([
    ['https://evil.test/steal', 'not-absolute-path'],
    ['//evil.test/steal', 'not-absolute-path'],
    ['raw/1', 'not-absolute-path'],
    ['/\\evil.test/steal', 'other-origin'],
  ])('a hostile reference %s never gets the token', (ref, reason) => {
    let error: unknown;
    try {
      downloadUrl('wss://sync.test/sync/1?token=secret', ref);
    } catch (e) {
      error = e;
    }
    expect(error).toBeInstanceOf(FileRefRefused);
    expect((error as FileRefRefused).reason).toBe(reason);
  });
});
