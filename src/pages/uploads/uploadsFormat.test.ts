import { describe, expect, it } from 'vitest';
import { formatBytes, nextOffset, usedPercent } from './uploadsFormat';

describe('My uploads formats', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [9.5 * 1024, '9.5 KB'],
    [150 * 1024, '150 KB'],
    [3.2 * 1024 ** 2, '3.2 MB'],
    [42 * 1024 ** 2, '42 MB'],
    [5 * 1024 ** 3, '5.0 GB'],
    [12.34 * 1024 ** 3, '12.3 GB'],
  ])('%d bytes → %s', (n, want) => expect(formatBytes(n)).toBe(want));

  it.each([
    [0, 100, 0],
    [95, 100, 95],
    [150, 100, 100],
    [1, 0, 100],
  ])('%d of %d → %d %%', (u, l, want) => expect(usedPercent(u, l)).toBe(want));

  it('pages on while fewer than the count are loaded and the last page was not empty', () => {
    const page = (n: number, count: number) => ({ results: Array.from({ length: n }), count });
    expect(nextOffset([page(50, 120)])).toBe(50);
    expect(nextOffset([page(50, 120), page(50, 120)])).toBe(100);
    expect(nextOffset([page(50, 120), page(50, 120), page(20, 120)])).toBeUndefined();
    expect(nextOffset([page(50, 120), page(0, 120)])).toBeUndefined();
  });
});
