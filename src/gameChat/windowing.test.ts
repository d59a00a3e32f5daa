import { describe, expect, it } from 'vitest';
import { ROW_ESTIMATE_PX, rowOffsets, visibleRange } from './windowing';

describe('the windowed list', () => {
  const ids = Array.from({ length: 1000 }, (_, i) => i + 1);

  it('estimates rows it has not measured and uses measured heights', () => {
    const { tops, total } = rowOffsets([1, 2, 3], new Map([[2, 100]]));
    expect(tops).toEqual([0, ROW_ESTIMATE_PX, ROW_ESTIMATE_PX + 100]);
    expect(total).toBe(2 * ROW_ESTIMATE_PX + 100);
  });

  it.each([
    ['the top', 0, 600, [0, 17]],
    ['the bottom', 1000 * ROW_ESTIMATE_PX - 600, 600, [982, 999]],
    ['the middle', 28_000, 600, [492, 517]],
  ])('at %s a thousand rows draw only a screenful and the overscan', (_name, scrollTop, view, expected) => {
    const { tops, total } = rowOffsets(ids, new Map());
    const [a, b] = visibleRange(tops, total, scrollTop, view);
    expect([a, b]).toEqual(expected);
    expect(b - a + 1).toBeLessThan(40);
  });

  it('draws nothing for no rows', () => {
    expect(visibleRange([], 0, 0, 500)).toEqual([0, -1]);
  });
});
