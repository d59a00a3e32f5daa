// The arithmetic of the chat's windowed list: rows of measured (or estimated) heights,
// and which of them lie in the scrolled view with some rows to spare either side.

export const ROW_ESTIMATE_PX = 56;
export const OVERSCAN_PX = 400;

/** Offsets of each row's top and the total height. */
export function rowOffsets(ids: readonly number[], heights: ReadonlyMap<number, number>): { tops: number[]; total: number } {
  const tops = new Array<number>(ids.length);
  let y = 0;
  for (let i = 0; i < ids.length; i++) {
    tops[i] = y;
    y += heights.get(ids[i]) ?? ROW_ESTIMATE_PX;
  }
  return { tops, total: y };
}

/** The first and last row index (inclusive) to draw for a view; [0, -1] when none. */
export function visibleRange(
  tops: readonly number[],
  total: number,
  scrollTop: number,
  viewHeight: number,
  overscan = OVERSCAN_PX,
): [number, number] {
  const n = tops.length;
  if (n === 0) return [0, -1];
  const from = Math.max(0, scrollTop - overscan);
  const to = Math.min(total, scrollTop + viewHeight + overscan);
  // Binary search for the last row whose top is at or above `from`.
  let lo = 0;
  let hi = n - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (tops[mid] <= from) lo = mid;
    else hi = mid - 1;
  }
  let end = lo;
  while (end + 1 < n && tops[end + 1] < to) end++;
  return [lo, end];
}
