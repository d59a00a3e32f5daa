// The studio poll's merges of the queue, the steering notes and the side objects, and
// the delay before its next cycle.
import type { CollaborationStatus, GenerationStatus, QueueItem, SteeringNote } from './types';

const QUEUE_FIELDS: (keyof QueueItem)[] = [
  'id',
  'prompt',
  'position',
  'status',
  'plan_first',
  'source',
  'sent_session_id',
  'error_message',
  'created_at',
  'updated_at',
  'edited_at',
  'sent_at',
  'omni_reference_url',
  'user',
  'style_reference_urls',
  'screenshot_urls',
  'asset_ids',
  'assets',
];

const eq = (a: unknown, b: unknown) => a === b || JSON.stringify(a) === JSON.stringify(b);

function sameIn<T extends object>(a: T, b: T, fields: readonly (keyof T)[]): boolean {
  return fields.every((f) => eq(a[f], b[f]));
}

function keepIdentity<T>(next: T[], held: T[]): T[] {
  return next.length === held.length && next.every((x, i) => x === held[i]) ? held : next;
}

/** Server items, then the local items not yet confirmed (negative ids). */
export function mergeQueue(held: QueueItem[], server: readonly QueueItem[]): QueueItem[] {
  const byId = new Map(held.map((i) => [i.id, i]));
  const merged = server.map((item) => {
    const old = byId.get(item.id);
    return old && sameIn(old, item, QUEUE_FIELDS) ? old : item;
  });
  const local = held.filter((i) => i.id < 0);
  return keepIdentity([...merged, ...local], held);
}

const NOTE_FIELDS: (keyof SteeringNote)[] = ['steer_id', 'status', 'reason', 'text', 'message_id', 'followup_session_id'];

/** Server notes in the server's order, then local notes not yet confirmed. */
export function mergeSteering(held: SteeringNote[], server: readonly SteeringNote[]): SteeringNote[] {
  const byId = new Map(held.map((n) => [n.steer_id, n]));
  const merged = server.map((note) => {
    const old = byId.get(note.steer_id);
    return old && sameIn(old, note, NOTE_FIELDS) ? old : note;
  });
  const serverIds = new Set(server.map((n) => n.steer_id));
  const local = held.filter((n) => n.steer_id.startsWith('local-') && !serverIds.has(n.steer_id));
  return keepIdentity([...merged, ...local], held);
}

const GENERATION_FIELDS: (keyof GenerationStatus)[] = [
  'session_id',
  'active',
  'status',
  'progress_percent',
  'phase',
  'current_phase',
  'phases',
  'current_action',
  'completed_at',
  'run_started_at',
  'run_mode',
  'error_message',
  'error_code',
  'error_ref',
  'self_reported',
  'game_name',
  'game_url',
  'playable',
  'build_hash',
  'build_summary',
  'build_counts',
  'pck_sha',
  'pck_url',
  'activity_log',
  'activity_delta',
  'activity_cursor',
  'subagents',
  'subagents_cursor',
  'context_usage',
  'pending_question',
  'no_op_cancel',
  'stopped_unchanged',
  'project_template',
  'restored_from_cold_tier',
  'claude_session_id',
  'assets_created',
  'audio_created',
];

export function sameGeneration(a: GenerationStatus | null, b: GenerationStatus | null): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  return sameIn(a, b, GENERATION_FIELDS);
}

const COLLAB_FIELDS: (keyof CollaborationStatus)[] = [
  'owner_is_online',
  'is_owner',
  'my_role',
  'owner',
  'prompt_locked_by',
  'collaborators',
  'pending_invitations',
];

export function sameCollaboration(a: CollaborationStatus | null, b: CollaborationStatus | null): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  return sameIn(a, b, COLLAB_FIELDS);
}

export interface CadenceInput {
  runActive: boolean;
  queueLength: number;
  notes: readonly SteeringNote[];
  hidden: boolean;
  failed: boolean;
}

export const FAILURE_DELAY_MS = 5000;

/** Milliseconds until the next poll cycle. */
export function pollDelay({ runActive, queueLength, notes, hidden, failed }: CadenceInput): number {
  if (failed) return FAILURE_DELAY_MS;
  const busy = runActive || queueLength > 0 || notes.some((n) => n.status === 'pending' || n.status === 'carried');
  const delay = busy ? 2000 : 5000;
  if (!hidden) return delay;
  return delay < 5000 ? 10000 : 30000;
}

/** Activity cursor step: a new session restarts at op 0 and drops this answer's delta. */
export function nextActivityCursor(
  cursor: { sessionId: string | null; op: number },
  answer: GenerationStatus | null | undefined,
): { cursor: { sessionId: string | null; op: number }; dropDelta: boolean } {
  const session = answer?.session_id ?? null;
  if (!answer || !session) return { cursor, dropDelta: false };
  if (session !== cursor.sessionId) return { cursor: { sessionId: session, op: 0 }, dropDelta: true };
  const op = typeof answer.activity_cursor === 'number' && answer.activity_cursor > cursor.op ? answer.activity_cursor : cursor.op;
  return { cursor: op === cursor.op ? cursor : { sessionId: session, op }, dropDelta: false };
}
