// The concept viewer's thumbnail strip and keys, as plain arithmetic so the rules can be
// checked without a layout engine.

export const THUMB_GAP = 8;
/** Snapping stays off this long after the last wheel event, so a wheel scroll is not pulled back mid-way. */
export const WHEEL_SNAP_PAUSE_MS = 80;
/** Thumbnails this many places or fewer from the opening one load eagerly. */
export const EAGER_THUMB_RANGE = 8;

export const thumbWidth = (windowWidth: number) => (windowWidth >= 1024 ? 80 : 72);

export function clampIndex(index: number, count: number): number {
  if (count <= 0) return 0;
  return Math.min(count - 1, Math.max(0, Math.trunc(index)));
}

/** Padding on each end of the strip so the first and last thumbnails can sit in its centre. */
export function stripPadding(stripWidth: number, thumb: number): number {
  return Math.max(0, Math.round((stripWidth - thumb) / 2));
}

/** The strip's scroll position that puts a thumbnail's centre on the strip's centre. */
export function centredScrollLeft(thumbLeft: number, thumb: number, stripWidth: number): number {
  return Math.max(0, thumbLeft + thumb / 2 - stripWidth / 2);
}

/** The index of the thumbnail whose centre is nearest the strip's centre (the first on a tie). */
export function nearestToCentre(centres: readonly number[], scrollLeft: number, stripWidth: number): number {
  const middle = scrollLeft + stripWidth / 2;
  let best = 0;
  for (let i = 1; i < centres.length; i++) if (Math.abs(centres[i] - middle) < Math.abs(centres[best] - middle)) best = i;
  return best;
}

export type ViewerKey = { move: 1 | -1 } | { close: true } | null;

export function viewerKey(key: string): ViewerKey {
  if (key === 'Escape') return { close: true };
  if (key === 'ArrowRight' || key === 'ArrowDown' || key === 'PageDown') return { move: 1 };
  if (key === 'ArrowLeft' || key === 'ArrowUp' || key === 'PageUp') return { move: -1 };
  return null;
}

/** The neighbours whose pictures are fetched ahead: one on each side, eight with reduced motion. */
export function preloadIndices(index: number, count: number, reducedMotion: boolean): number[] {
  const reach = reducedMotion ? 8 : 1;
  const out: number[] = [];
  for (let d = 1; d <= reach; d++) {
    if (index - d >= 0) out.push(index - d);
    if (index + d < count) out.push(index + d);
  }
  return out;
}

export const eagerThumb = (index: number, openingIndex: number) => Math.abs(index - openingIndex) <= EAGER_THUMB_RANGE;

/** A wheel over the viewer moves the strip sideways by both deltas together. */
export const wheelShift = (deltaX: number, deltaY: number) => deltaX + deltaY;
