import { describe, expect, test } from 'vitest';
import { AGENT_TEXTS, type AgentT } from '../../../studio/agent/texts';
import type { PollAnswer } from '../../../studio/agent/types';
import {
  answerPrompt,
  answerSent,
  answerTaken,
  applyPoll as applyWith,
  elapsedText,
  MAX_POLL_FAILURES,
  planSource,
  pollFailed,
  stalled,
  STALL_MS,
  started,
  stepSequence,
  type FirstRun,
} from './firstRun';

const english: AgentT = (key) => AGENT_TEXTS[key];
const applyPoll = (run: FirstRun, answer: PollAnswer, now: number) => applyWith(run, answer, now, english);

type Sent = { id: number; created_at: string; message_type?: string; metadata?: Record<string, unknown> };
const poll = (generation: Record<string, unknown> | null, messages: Sent[] = []): PollAnswer =>
  ({
    generation,
    queue: { items: [] },
    new_messages: messages.map((m) => ({ role: 'assistant', content: `m${m.id}`, ...m })),
  }) as unknown as PollAnswer;
const question = (id: number): Sent => ({
  id,
  created_at: `2026-01-01T00:00:${String(id).padStart(2, '0')}Z`,
  message_type: 'question',
  metadata: { pending_question: { questions: [{ question: 'Which hero?', options: ['Knight'] }] } },
});

describe('the first build', () => {
  const base = started(5, 's1', '2026-01-01T00:00:00Z', 1000, 1000);

  test.each([
    ['complete ends done', { active: false, status: 'complete' }, 'done', null],
    ['awaiting approval ends done', { active: false, status: 'awaiting_approval' }, 'done', null],
    ['failed ends failed', { active: false, status: 'failed' }, 'failed', 'The run failed.'],
    ['cancelled ends failed', { active: false, status: 'cancelled' }, 'failed', 'The run was cancelled.'],
    ['an active run keeps running', { active: true, status: 'generating' }, 'running', null],
    ['awaiting input keeps running', { active: true, status: 'awaiting_input' }, 'running', null],
  ])('%s', (_name, generation, phase, message) => {
    const next = applyPoll(base, poll(generation), 2000);
    expect(next.phase).toBe(phase);
    expect(next.error?.message ?? null).toBe(message);
  });

  test('new messages are appended once and move the message cursor', () => {
    const one = applyPoll(base, poll({ active: true, status: 'generating' }, [{ id: 1, created_at: '2026-01-01T00:00:05Z' }]), 2000);
    const two = applyPoll(
      one,
      poll({ active: true, status: 'generating' }, [
        { id: 1, created_at: '2026-01-01T00:00:05Z' },
        { id: 2, created_at: '2026-01-01T00:00:09Z' },
      ]),
      3000,
    );
    expect(two.messages.map((m) => m.id)).toEqual([1, 2]);
    expect(two.since).toBe('2026-01-01T00:00:09Z');
  });

  test('the last activity entry becomes the status line and moves the activity cursor', () => {
    const next = applyPoll(
      base,
      poll({
        active: true,
        status: 'generating',
        activity_delta: [{ message: 'Reading' }, { message: 'Writing the code' }],
        activity_cursor: 2,
      }),
      2000,
    );
    expect([next.currentAction, next.cursor, next.lastProgressAt]).toEqual(['Writing the code', 2, 2000]);
  });

  test('a way out: repeated poll failures fail the run; one good poll resets the count', () => {
    let run = base;
    for (let i = 1; i < MAX_POLL_FAILURES; i++) run = pollFailed(run);
    expect(run.phase).toBe('running');
    expect(applyPoll(run, poll({ active: true, status: 'generating' }), 5000).failures).toBe(0);
    expect(pollFailed(run)).toMatchObject({ phase: 'failed', error: { code: 'unreachable' } });
  });

  test('a way out: a run without progress for too long is stalled', () => {
    const quiet = applyPoll(base, poll({ active: true, status: 'generating' }), 1000 + 5000);
    expect(stalled(quiet, 1000 + STALL_MS - 1)).toBe(false);
    expect(stalled(quiet, 1000 + STALL_MS)).toBe(true);
  });

  test.each([
    [null, '0:00'],
    [0, '0:00'],
    [-61_000, '1:01'],
    [-600_000, '10:00'],
  ])('elapsed from %s', (offset, text) => expect(elapsedText(offset === null ? null : 1_000_000 + offset, 1_000_000)).toBe(text));

  test.each([
    [null, 'prompt', 'prompt'],
    ['idea', 'prompt', 'prompt'],
    ['not_sure', 'prompt', 'not_sure'],
    ['image', 'image', 'image'],
    ['assets', 'assets', 'uploads'],
  ] as const)('fork %s: input step %s, plan source %s', (fork, input, source) => {
    expect(stepSequence(fork)).toEqual(['commitment', 'fork', input, 'creating', 'result']);
    expect(planSource(fork)).toBe(source);
  });
});

describe("the agent's questions during the first build", () => {
  const base = started(5, 's1', '2026-01-01T00:00:00Z', 1000, 1000);
  const asked = (status: string, active = true) => applyPoll(base, poll({ active, status }, [question(7)]), 2000);
  const pendingId = (run: FirstRun) => run.pendingQuestion?.id ?? null;

  test.each([
    ['arrives while the run still says generating', asked('generating'), 7],
    ['arrives with the run waiting for input', asked('awaiting_input', false), 7],
    [
      'is kept on a later poll while the run waits for input',
      applyPoll(asked('generating'), poll({ active: false, status: 'awaiting_input' }), 3000),
      7,
    ],
    [
      'is dropped once the agent moves on without it',
      applyPoll(asked('awaiting_input', false), poll({ active: true, status: 'generating' }), 3000),
      null,
    ],
    [
      'is kept while its answer is on the way, whatever the status',
      applyPoll(answerSent(asked('awaiting_input', false)), poll({ active: true, status: 'generating' }), 3000),
      7,
    ],
    ['is cleared when the run ends', asked('complete', false), null],
    [
      'an answered question is not asked again',
      applyPoll(base, poll({ active: false, status: 'awaiting_input' }, [{ ...question(8), metadata: { answered: true } }]), 2000),
      null,
    ],
  ])('a question %s', (_name, run, id) => expect(pendingId(run)).toBe(id));

  test('waiting for input is not an end: the run keeps running and waiting is not a stall', () => {
    const waiting = asked('awaiting_input', false);
    expect(waiting.phase).toBe('running');
    expect(stalled(waiting, 1000 + STALL_MS * 3)).toBe(false);
  });

  test('a taken answer marks every open question answered and follows the new session', () => {
    const two = applyPoll(asked('generating'), poll({ active: false, status: 'awaiting_input' }, [question(9)]), 3000);
    const taken = answerTaken(answerSent(two), 's2', 4000);
    expect(taken).toMatchObject({ answering: false, pendingQuestion: null, sessionId: 's2', status: 'generating', lastProgressAt: 4000 });
    expect(taken.messages.map((m) => (m.metadata as { answered?: boolean }).answered)).toEqual([true, true]);
    // The next poll of the new run does not bring the old question back.
    expect(pendingId(applyPoll(taken, poll({ active: true, status: 'generating' }), 5000))).toBeNull();
  });

  test('an answer after the run was reset or ended changes nothing', () => {
    const done = asked('complete', false);
    expect(answerSent(done)).toBe(done);
    expect(answerTaken(done, 's2', 4000)).toBe(done);
  });

  test('the answer prompt: the lead line, then one "question: answer" line each', () => {
    expect(answerPrompt('Here are my answers to your questions:', { Hero: 'Knight', Levels: '' })).toBe(
      'Here are my answers to your questions:\nHero: Knight\nLevels: ',
    );
  });
});

describe("the first build's live card", () => {
  const base = started(5, 's1', '2026-01-01T00:00:00Z', 1000, 1000);
  const card = {
    id: 11,
    created_at: '2026-01-01T00:00:01Z',
    message_type: 'generation',
    session_id: 's1',
    metadata: { status: 'in_progress', activity_log: [] },
  };
  const entry = (n: number, status: string) => ({
    entry_id: `s1-e${n}`,
    seq: n,
    op: n,
    rev: status === 'complete' ? 1 : 0,
    type: 'tool_use',
    tool_name: 'Bash',
    status,
    message: `Step ${n}`,
    timestamp: `2026-01-01T00:00:0${n}Z`,
  });
  const report = (delta: object[], extra: Record<string, unknown> = {}) => ({
    session_id: 's1',
    active: true,
    status: 'in_progress',
    activity_delta: delta,
    ...extra,
  });
  const cards = (run: FirstRun) => run.messages.filter((m) => m.message_type === 'generation');
  const log = (run: FirstRun) =>
    (cards(run)[0].metadata?.activity_log as { entry_id: string; status: string }[]).map((e) => `${e.entry_id}:${e.status}`);

  test.each([
    [
      'the server card gains the live items of each report, a finished step replacing its running self',
      () => {
        const one = applyPoll(base, poll(report([entry(1, 'in_progress')]), [card as Sent]), 2000);
        return applyPoll(one, poll(report([entry(1, 'complete'), entry(2, 'in_progress')])), 3000);
      },
      ['s1-e1:complete', 's1-e2:in_progress'],
    ],
    [
      'a report before the server card makes a card that the server card then confirms',
      () => {
        const one = applyPoll(base, poll(report([entry(1, 'in_progress')])), 2000);
        return applyPoll(one, poll(report([entry(2, 'in_progress')]), [card as Sent]), 3000);
      },
      ['s1-e1:in_progress', 's1-e2:in_progress'],
    ],
  ])('%s', (_name, make, want) => {
    const run = make();
    expect(cards(run)).toHaveLength(1);
    expect(log(run)).toEqual(want);
  });

  test("helpers are merged per key: a newer report's fields over the older one's", () => {
    const one = applyPoll(
      base,
      poll(report([], { subagents: { h1: { status: 'launching', description: 'Draw sprites', rev: 1 } } }), [card as Sent]),
      2000,
    );
    const two = applyPoll(
      one,
      poll(report([], { subagents: { h1: { status: 'running', current_action: 'Painting the hero', rev: 2 } } })),
      3000,
    );
    expect(cards(two)[0].metadata?.subagents).toMatchObject({
      h1: { status: 'running', description: 'Draw sprites', current_action: 'Painting the hero' },
    });
  });
});
