// The guided first game's build, followed by studio polls: its phases, what each poll
// changes, and the way out when the run never settles. Messages and the run's live card
// follow the studio's own merge rules, so the transcript draws what the studio would.
import { mergeServerMessages } from '../../../studio/agent/messages';
import { cardMetadata, upsertCard } from '../../../studio/agent/runCard';
import type { AgentT } from '../../../studio/agent/texts';
import type { ChatMessage, PollAnswer } from '../../../studio/agent/types';

export type RunPhase = 'idle' | 'dispatching' | 'running' | 'done' | 'failed';

export interface FirstRun {
  phase: RunPhase;
  gameId: number | null;
  sessionId: string | null;
  status: string | null;
  currentPhase: string | null;
  currentAction: string | null;
  messages: ChatMessage[];
  /** The agent's unanswered question the user is asked to answer. */
  pendingQuestion: ChatMessage | null;
  /** An answer to the pending question is being sent; polling waits for it. */
  answering: boolean;
  since: string | null;
  cursor: number;
  startedAt: number | null;
  error: { code: string; message: string | null } | null;
  failures: number;
  lastProgressAt: number | null;
}

export const IDLE_RUN: FirstRun = {
  phase: 'idle',
  gameId: null,
  sessionId: null,
  status: null,
  currentPhase: null,
  currentAction: null,
  messages: [],
  pendingQuestion: null,
  answering: false,
  since: null,
  cursor: 0,
  startedAt: null,
  error: null,
  failures: 0,
  lastProgressAt: null,
};

export const POLL_MS = 2000;
/** Polls that fail in a row before the run is shown as failed. */
export const MAX_POLL_FAILURES = 5;
/** Time without any change before the run is shown as failed. */
export const STALL_MS = 10 * 60_000;
const END_STATUSES = new Set(['complete', 'awaiting_approval', 'failed', 'cancelled']);

export function started(gameId: number, sessionId: string | null, serverTime: string | null, now: number, startedAt: number): FirstRun {
  return { ...IDLE_RUN, phase: 'running', gameId, sessionId, status: 'generating', since: serverTime, startedAt, lastProgressAt: now };
}

export function failed(run: FirstRun, code: string, message: string | null): FirstRun {
  return { ...run, phase: 'failed', error: { code, message } };
}

const isQuestion = (m: ChatMessage) => m.message_type === 'question' && m.metadata?.answered !== true;

/**
 * The question the user is asked: a new one arriving in this poll (even while the run
 * still says generating), else the held one while the run waits for input or an answer
 * is on its way. Any other status means the agent moved on without it.
 */
function pendingAfter(run: FirstRun, fresh: readonly ChatMessage[], status: string | null): ChatMessage | null {
  const arrived = [...fresh].reverse().find(isQuestion);
  if (arrived) return arrived;
  if (run.answering || status === 'awaiting_input') return run.pendingQuestion ?? [...run.messages].reverse().find(isQuestion) ?? null;
  return null;
}

/** What one studio poll changes; an end status ends the run. */
export function applyPoll(run: FirstRun, answer: PollAnswer, now: number, t: AgentT): FirstRun {
  if (run.phase !== 'running') return run;
  const incoming = answer.new_messages ?? [];
  const merged = mergeServerMessages(run.messages, incoming);
  const known = new Set(run.messages.map((m) => m.id));
  const fresh = merged.filter((m) => m.id !== undefined && !known.has(m.id));
  const g = answer.generation;
  // The live card: the session's generation message with this report's activity and helpers.
  const messages = g?.session_id ? upsertCard(merged, g.session_id, cardMetadata(g, t), t, () => new Date(now).toISOString()) : merged;
  const delta = (g?.activity_delta ?? []) as { message?: string; op?: number }[];
  const lastAction = delta.length ? (delta[delta.length - 1].message ?? null) : run.currentAction;
  const status = g?.status ?? run.status;
  const progressed = fresh.length > 0 || delta.length > 0 || status !== run.status;
  const phaseName = g?.current_phase ?? g?.phase;
  const lastFresh = incoming.filter((m) => !known.has(m.id)).at(-1);
  const next: FirstRun = {
    ...run,
    messages,
    pendingQuestion: pendingAfter(run, fresh, status),
    currentPhase: typeof phaseName === 'string' ? phaseName : run.currentPhase,
    since: lastFresh?.created_at ?? run.since,
    cursor: typeof g?.activity_cursor === 'number' ? g.activity_cursor : run.cursor,
    status,
    sessionId: g?.session_id ?? run.sessionId,
    currentAction: lastAction,
    failures: 0,
    lastProgressAt: progressed ? now : run.lastProgressAt,
  };
  if (g && !g.active && END_STATUSES.has(g.status ?? '')) {
    const ended = { ...next, pendingQuestion: null };
    if (g.status === 'failed') return failed(ended, 'failed', 'The run failed.');
    if (g.status === 'cancelled') return failed(ended, 'cancelled', 'The run was cancelled.');
    return { ...ended, phase: 'done' };
  }
  return next;
}

/** The prompt that carries the answers to the agent: its lead line, then "question: answer" lines. */
export function answerPrompt(lead: string, answers: Record<string, string>): string {
  return [lead, ...Object.entries(answers).map(([q, a]) => `${q}: ${a}`)].join('\n');
}

export function answerSent(run: FirstRun): FirstRun {
  return run.phase === 'running' ? { ...run, answering: true } : run;
}

/** The answer was taken: every open question is answered and the new session is followed. */
export function answerTaken(run: FirstRun, sessionId: string | null, now: number): FirstRun {
  if (run.phase !== 'running') return run;
  const messages = run.messages.map((m) => (isQuestion(m) ? { ...m, metadata: { ...m.metadata, answered: true } } : m));
  return {
    ...run,
    messages,
    answering: false,
    pendingQuestion: null,
    status: 'generating',
    sessionId: sessionId ?? run.sessionId,
    lastProgressAt: now,
  };
}

/** A failed poll is ignored until too many fail in a row. */
export function pollFailed(run: FirstRun): FirstRun {
  if (run.phase !== 'running') return run;
  const failures = run.failures + 1;
  return failures >= MAX_POLL_FAILURES ? failed({ ...run, failures }, 'unreachable', null) : { ...run, failures };
}

/** Waiting for the user's answer is not a stall. */
export function stalled(run: FirstRun, now: number): boolean {
  return (
    run.phase === 'running' &&
    run.pendingQuestion === null &&
    !run.answering &&
    run.lastProgressAt !== null &&
    now - run.lastProgressAt >= STALL_MS
  );
}

export function elapsedText(startedAt: number | null, now: number): string {
  if (startedAt === null) return '0:00';
  const s = Math.max(0, Math.floor((now - startedAt) / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

export type FirstStep = 'commitment' | 'fork' | 'image' | 'assets' | 'prompt' | 'creating' | 'result';
export type Fork = 'idea' | 'image' | 'assets' | 'not_sure';

/** Where a fork's start is written: the image wall, the upload box, or the prompt alone. */
export function inputStep(fork: Fork | null): FirstStep {
  return fork === 'image' ? 'image' : fork === 'assets' ? 'assets' : 'prompt';
}

export function stepSequence(fork: Fork | null): FirstStep[] {
  return ['commitment', 'fork', inputStep(fork), 'creating', 'result'];
}

export function planSource(fork: Fork | null): string {
  return fork === 'image' ? 'image' : fork === 'assets' ? 'uploads' : fork === 'not_sure' ? 'not_sure' : 'prompt';
}
