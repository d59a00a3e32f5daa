// Which rows of a long list to mount: those within a margin of the visible part, found
// by binary search over the rows' running offsets.

export const ESTIMATED_ROW = 72;
export const OVERSCAN_PX = 2000;

/** Running top offsets of the rows (length n + 1; the last is the total height). */
export function rowOffsets(keys: readonly string[], heights: ReadonlyMap<string, number>, estimate = ESTIMATED_ROW): number[] {
  const offsets = new Array<number>(keys.length + 1);
  offsets[0] = 0;
  for (let i = 0; i < keys.length; i++) offsets[i + 1] = offsets[i] + (heights.get(keys[i]) ?? estimate);
  return offsets;
}

/** Index of the row containing `y` (clamped to the list). */
export function rowAt(offsets: readonly number[], y: number): number {
  const n = offsets.length - 1;
  if (n <= 0) return 0;
  let lo = 0;
  let hi = n - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (offsets[mid] <= y) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/** The half-open range of rows to mount. */
export function visibleRange(offsets: readonly number[], scrollTop: number, viewport: number, overscan = OVERSCAN_PX): [number, number] {
  const n = offsets.length - 1;
  if (n <= 0) return [0, 0];
  const start = rowAt(offsets, Math.max(0, scrollTop - overscan));
  const end = rowAt(offsets, scrollTop + viewport + overscan) + 1;
  return [start, Math.min(n, end)];
}

/** Whether the "Jump to latest" button shows: a third of the view away (a fifth after new rows). */
export function showJump(distanceFromBottom: number, viewport: number, newContent: boolean): boolean {
  return distanceFromBottom > viewport / (newContent ? 5 : 3);
}
