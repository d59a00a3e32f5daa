// The clip reel's clock: how far the active clip has played, and when to move on.

export const STILL_CLIP_MS = 6000;
/** A clip whose duration is still unknown holds at 0 this long before counting by time. */
export const UNKNOWN_DURATION_HOLD_MS = 3000;
export const PROGRESS_STEP = 0.002;

export interface ClipClock {
  hasVideo: boolean;
  currentTime?: number;
  duration?: number;
  /** Milliseconds since the clip became active. */
  elapsedMs: number;
}

/** The active clip's progress from 0 to 1. */
export function clipProgress(c: ClipClock): number {
  const known = typeof c.duration === 'number' && Number.isFinite(c.duration) && c.duration > 0;
  if (c.hasVideo && known) return Math.min(1, Math.max(0, (c.currentTime ?? 0) / (c.duration as number)));
  if (c.hasVideo && c.elapsedMs < UNKNOWN_DURATION_HOLD_MS) return 0;
  return Math.min(1, Math.max(0, c.elapsedMs / STILL_CLIP_MS));
}

/** The clip after `index`; a single clip stays where it is. */
export const nextClip = (index: number, count: number) => (count <= 1 ? index : (index + 1) % count);

/** The tab's visible label: the title without its first "Korvel". */
export const clipLabel = (title: string) =>
  title
    .replace('Korvel', '')
    .replace(/\s{2,}/g, ' ')
    .trim();
