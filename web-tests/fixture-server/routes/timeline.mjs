// The chat timeline of a game, built from the studio model: prompts and steering
// messages, each run's activity as steps, and the messages that end a run. Every changes
// call answers with the whole list (the client keeps what did not change). Also the
// turn feedback of the chat's answers.
import { fail } from '../fixture.mjs';
import { ownGame } from './games.mjs';

export const TIMELINE_CONTRACT = '1.2';
const END_TYPES = new Set(['summary', 'plan', 'question', 'answer']);
const pad = (n, width = 8) => String(n).padStart(width, '0');

function itemOf(state, m, runBase) {
  const base = m.session_id ? runBase.get(m.session_id) : pad(state.order.get(m) ?? m.id);
  const at = pad(state.order.get(m) ?? 0);
  const common = { id: `chat:${m.id}`, run: m.session_id ?? null, reverted: m.reverted === true, chat: { ...m } };
  if (m.role === 'user') {
    const steering = m.metadata?.steering === true;
    return { ...common, kind: steering ? 'steer' : 'prompt', pos: `${base}.${steering ? 1 : 0}.${at}` };
  }
  if (END_TYPES.has(m.message_type)) return { ...common, kind: 'run_end', end_type: m.message_type, pos: `${base}.3.${at}` };
  if (m.message_type === 'system') return { ...common, kind: 'system', pos: `${base}.3.${at}` };
  return { ...common, kind: 'message', pos: `${base}.3.${at}` };
}

function stepOf(state, run, entry, base, last) {
  const status = run.active && last ? 'in_progress' : 'complete';
  return {
    id: `step:${run.session_id}:${entry.entry_id}`,
    pos: `${base}.1.${pad(state.order.get(entry) ?? entry.op)}`,
    kind: 'step',
    run: run.session_id,
    seq: entry.seq,
    op: entry.op,
    rev: status === 'complete' ? 1 : 0,
    time: entry.timestamp,
    entry: { ...entry, type: 'tool_use', tool_name: 'Bash', category: 'progress', status },
  };
}

function runRecord(g, run) {
  const record = { live: run.active === true, run_mode: run.runMode ?? 'agent' };
  if (run.no_op_cancel) record.stopped_unchanged = true;
  if (run.status === 'failed') record.error = { code: run.error_code ?? 'run_failed', ref: `ref-${run.session_id}` };
  if (run.questionId) {
    const answered = g.messages.some((m) => m.role === 'user' && m.id > run.questionId);
    record.questions = [{ message_id: run.questionId, answered }];
  }
  if (run.planId) {
    const approved = g.messages.find((m) => m.id === run.planId)?.metadata?.plan_status === 'approved';
    record.plan = { message_id: run.planId, status: approved ? 'approved' : 'pending' };
  }
  record.pending_steers = g.steering
    .filter((n) => n.session_id === run.session_id && n.status === 'pending')
    .map((n) => ({ steer_id: n.steer_id, content: n.text, status: n.status, message_id: n.message_id }));
  return record;
}

export function timelineOf(state, gameId) {
  const g = state.game(gameId);
  const runBase = new Map();
  for (const m of g.messages) if (m.session_id && !runBase.has(m.session_id)) runBase.set(m.session_id, pad(state.order.get(m) ?? m.id));
  const items = [];
  for (const m of g.messages) if (m.message_type !== 'generation') items.push(itemOf(state, m, runBase));
  const runs = {};
  for (const run of g.runs) {
    // A rewind removes a run's messages; its activity goes with them.
    const base = runBase.get(run.session_id);
    if (base === undefined) continue;
    run.log.forEach((entry, i) => items.push(stepOf(state, run, entry, base, i === run.log.length - 1)));
    runs[run.session_id] = runRecord(g, run);
  }
  return { items, runs };
}

export default function registerTimeline({ add }) {
  // The whole timeline and its changes carry the same items; they differ in how the
  // next read's mark is named.
  const body = (ctx) => {
    const { items, runs } = timelineOf(ctx.model.studio, ownGame(ctx).id);
    return { contract: ctx.model.timelineContract ?? TIMELINE_CONTRACT, items, runs, cards: {}, revert_mark: null };
  };
  add('GET', '/api/games/:id/timeline/', (ctx) => ({ ...body(ctx), changes: `c${ctx.model.studio.ordinal}`, before: null }));
  add('GET', '/api/games/:id/timeline/changes/', (ctx) => ({ ...body(ctx), cursor: `c${ctx.model.studio.ordinal}` }));
}

/** Turn feedback: one entry per game and session, as the last POST left it. */
export function registerTurnFeedback({ add, model }) {
  const entries = (gameId) => {
    model.turnFeedback ??= new Map();
    if (!model.turnFeedback.has(gameId)) model.turnFeedback.set(gameId, new Map());
    return model.turnFeedback.get(gameId);
  };
  add('GET', '/api/games/:id/turn-feedback/', (ctx) => ({ feedback: [...entries(ownGame(ctx).id).values()] }));
  add('POST', '/api/games/:id/turn-feedback/', (ctx) => {
    const game = ownGame(ctx);
    const { session_id, rating = null, reason_codes = [], comment = '' } = ctx.body ?? {};
    if (typeof session_id !== 'string' || !session_id) fail(400, { error: 'session_id is required' });
    const asked = ctx.body?.ask ?? entries(game.id).get(session_id)?.asked ?? null;
    const entry = { session_id, rating, reason_codes, comment, asked };
    entries(game.id).set(session_id, entry);
    return entry;
  });
}
