// "Sending" placeholders: each stands for a prompt the server has not confirmed yet and
// disappears once a user-side item with a higher chat message id than its floor shows up.
import type { Placeholder, RunRecord, TimelineItem, TimelineSnapshot } from './types';

const USER_SIDE_KINDS = new Set(['prompt', 'steer', 'guide_question']);

function userSideIds(items: readonly TimelineItem[]): number[] {
  const ids: number[] = [];
  for (const item of items) {
    const chat = item.chat;
    if (!chat || typeof chat.id !== 'number') continue;
    if (USER_SIDE_KINDS.has(item.kind) || (item.kind === 'message' && chat.role === 'user')) ids.push(chat.id);
  }
  return ids;
}

function steerIds(run: RunRecord | undefined): number[] {
  return (run?.pending_steers ?? []).map((s) => s.message_id).filter((id): id is number => typeof id === 'number');
}

/** Highest chat message id among the user-side items and the pending steering messages. */
export function userSideFloor(items: readonly TimelineItem[], runs: Readonly<Record<string, RunRecord>>): number {
  let floor = 0;
  for (const id of userSideIds(items)) floor = Math.max(floor, id);
  for (const run of Object.values(runs)) for (const id of steerIds(run)) floor = Math.max(floor, id);
  return floor;
}

/**
 * The placeholders left after claiming: each takes the lowest unclaimed candidate id above
 * its floor (so two placeholders claim two ids in order). An ended placeholder also goes
 * once an answer to a request issued after its end was applied without a claim.
 */
export function claimPlaceholders(snapshot: TimelineSnapshot, claimed: Set<number>, appliedAsk: number | null): Placeholder[] {
  const { placeholders } = snapshot;
  if (placeholders.length === 0) return placeholders as Placeholder[];
  const live = snapshot.liveRun;
  const candidates = [...new Set([...userSideIds(snapshot.items), ...steerIds(live ? snapshot.runs[live] : undefined)])]
    .filter((id) => !claimed.has(id))
    .sort((a, b) => a - b);
  const kept: Placeholder[] = [];
  for (const p of placeholders) {
    const at = candidates.findIndex((id) => id > p.floor);
    if (at >= 0) {
      claimed.add(candidates[at]);
      candidates.splice(at, 1);
      continue;
    }
    if (p.endedAfterAsk !== null && appliedAsk !== null && appliedAsk > p.endedAfterAsk) continue;
    kept.push(p);
  }
  return kept;
}
