// The rows the chat draws from a snapshot: the items in order, the live run's pending
// steering messages not yet present as items, then the "sending" placeholders.
import { itemLevel } from './items';
import type { PendingSteer, Placeholder, TimelineItem, TimelineSnapshot } from './types';

export type TimelineRow =
  | { type: 'item'; key: string; item: TimelineItem }
  | { type: 'steer'; key: string; steer: PendingSteer; run: string }
  | { type: 'sending'; key: string; placeholder: Placeholder };

function steerIdOf(item: TimelineItem): string | null {
  const meta = item.chat?.metadata;
  if (!meta || typeof meta !== 'object') return null;
  const id = (meta as Record<string, unknown>).steer_id;
  return typeof id === 'string' ? id : null;
}

export function timelineRows(snapshot: TimelineSnapshot): TimelineRow[] {
  const rows: TimelineRow[] = snapshot.items.map((item) => ({ type: 'item', key: item.id, item }));
  const live = snapshot.liveRun;
  const pending = live ? (snapshot.runs[live]?.pending_steers ?? []) : [];
  if (live && pending.length > 0) {
    const present = new Set(
      snapshot.items
        .filter((i) => i.kind === 'steer')
        .map(steerIdOf)
        .filter((id): id is string => id !== null),
    );
    const missing = pending.filter((s) => !present.has(s.steer_id));
    let at = rows.length;
    for (let i = snapshot.items.length - 1; i >= 0; i--) {
      const item = snapshot.items[i];
      if (item.run === live && itemLevel(item) <= 1) {
        at = i + 1;
        break;
      }
    }
    rows.splice(at, 0, ...missing.map((steer): TimelineRow => ({ type: 'steer', key: `steer:${steer.steer_id}`, steer, run: live })));
  }
  for (const placeholder of snapshot.placeholders) rows.push({ type: 'sending', key: placeholder.id, placeholder });
  return rows;
}
