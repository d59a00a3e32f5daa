// Rules of the queued-prompt list: what an item carries, where a dragged item lands
// and how a move reorders the ids handed to the server.
import type { QueueItem } from '../agent/types';

/** Pointer travel before a press on a handle becomes a drag. */
export const DRAG_THRESHOLD_PX = 4;

/** Style references, screenshots, the character reference and assets of one item. */
export function attachmentCount(item: QueueItem): number {
  return (
    (item.style_reference_urls?.length ?? 0) +
    (item.screenshot_urls?.length ?? 0) +
    (item.omni_reference_url ? 1 : 0) +
    (item.asset_ids?.length ?? 0)
  );
}

/** Items on their way to the agent cannot be dragged, edited or removed. */
export const isSending = (item: QueueItem) => item.status === 'sending';

/** The ids with the one at `from` moved to `to` (both clamped to the list). */
export function moveId(ids: readonly number[], from: number, to: number): number[] {
  const last = ids.length - 1;
  const a = Math.max(0, Math.min(last, from));
  const b = Math.max(0, Math.min(last, to));
  if (a === b) return [...ids];
  const next = [...ids];
  const [moved] = next.splice(a, 1);
  next.splice(b, 0, moved);
  return next;
}

/**
 * The index a dragged row lands on: the first row whose middle lies below the pointer,
 * counted without the dragged row itself; past every middle it goes last.
 */
export function dropIndex(pointerY: number, rows: readonly { top: number; height: number }[], dragged: number): number {
  let index = 0;
  for (let i = 0; i < rows.length; i++) {
    if (i === dragged) continue;
    if (pointerY < rows[i].top + rows[i].height / 2) return index;
    index++;
  }
  return index;
}
