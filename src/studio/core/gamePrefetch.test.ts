import { describe, expect, it } from 'vitest';
import { prefetchStudioGame, studioGameOfPath, takePrefetchedGame } from './gamePrefetch';

describe('the studio game asked for at boot', () => {
  it.each([
    ['/studio/101', 101],
    ['/studio/101/', 101],
    ['/studio/101/media', 101],
    ['/studio/101/canvas', 101],
    ['/studio', null],
    ['/studio/101/settings/steam', null],
    ['/studio/12ab', null],
    ['/studio/1234567890123456', null],
    ['/play/101', null],
  ])('%s → %s', (path, id) => expect(studioGameOfPath(path)).toBe(id));

  it('is taken once, only for its game and only while fresh', async () => {
    prefetchStudioGame(7, () => Promise.resolve({ id: 7 }), 1_000);
    expect(takePrefetchedGame(8, 1_500)).toBeNull();
    // A mismatch drops it: the studio of another game asks again.
    expect(takePrefetchedGame(7, 1_500)).toBeNull();

    prefetchStudioGame(7, () => Promise.resolve({ id: 7 }), 1_000);
    await expect(takePrefetchedGame(7, 2_000)).resolves.toEqual({ id: 7 });
    expect(takePrefetchedGame(7, 2_000)).toBeNull();

    prefetchStudioGame(7, () => Promise.resolve({ id: 7 }), 1_000);
    expect(takePrefetchedGame(7, 11_001)).toBeNull();
  });

  it('a failed prefetch rejects for the studio that takes it, and nowhere before', async () => {
    prefetchStudioGame(9, () => Promise.reject(new Error('offline')), 0);
    await new Promise((r) => setTimeout(r, 0));
    await expect(takePrefetchedGame(9, 1)).rejects.toThrow('offline');
  });
});
