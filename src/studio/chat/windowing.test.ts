import { describe, expect, it } from 'vitest';
import { rowAt, rowOffsets, showJump, visibleRange } from './windowing';

describe('windowing', () => {
  const keys = Array.from({ length: 5000 }, (_, i) => `r${i}`);
  const offsets = rowOffsets(keys, new Map([['r0', 200]]), 80);

  it('offsets use measured heights and the estimate elsewhere', () => {
    expect(offsets.slice(0, 3)).toEqual([0, 200, 280]);
    expect(offsets[5000]).toBe(200 + 4999 * 80);
  });

  it.each([
    [-5, 0],
    [0, 0],
    [199, 0],
    [200, 1],
    [279, 1],
    [280, 2],
    [1e9, 4999],
  ])('row at %d is %d', (y, want) => expect(rowAt(offsets, y)).toBe(want));

  it('mounts only the rows near the view of a 5,000-row list', () => {
    const bottom = offsets[5000] - 800;
    const [start, end] = visibleRange(offsets, bottom, 800);
    expect(end).toBe(5000);
    expect(end - start).toBeLessThanOrEqual(150);
    const [s2, e2] = visibleRange(offsets, 100_000, 800);
    expect(e2 - s2).toBeLessThanOrEqual(150);
    expect(offsets[s2]).toBeLessThanOrEqual(100_000 - 2000);
    expect(offsets[e2]).toBeGreaterThanOrEqual(100_000 + 800 + 2000);
  });

  it('handles an empty list', () => expect(visibleRange([0], 0, 500)).toEqual([0, 0]));

  it.each([
    [200, 900, false, false],
    [301, 900, false, true],
    [181, 900, true, true],
  ])('jump button at %d px from the bottom of %d (new %s): %s', (d, h, n, want) => expect(showJump(d, h, n)).toBe(want));
});
