import { describe, expect, test } from 'vitest';
import type { PollAnswer } from '../../../studio/agent/types';
import { applyPoll, elapsedText, MAX_POLL_FAILURES, planSource, pollFailed, stalled, STALL_MS, started, stepSequence } from './firstRun';

const poll = (generation: Record<string, unknown> | null, messages: { id: number; created_at: string }[] = []): PollAnswer =>
  ({ generation, queue: { items: [] }, new_messages: messages.map((m) => ({ role: 'assistant', content: `m${m.id}`, ...m })) }) as unknown as PollAnswer;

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
    const two = applyPoll(one, poll({ active: true, status: 'generating' }, [{ id: 1, created_at: '2026-01-01T00:00:05Z' }, { id: 2, created_at: '2026-01-01T00:00:09Z' }]), 3000);
    expect(two.messages.map((m) => m.id)).toEqual([1, 2]);
    expect(two.since).toBe('2026-01-01T00:00:09Z');
  });

  test('the last activity entry becomes the status line and moves the activity cursor', () => {
    const next = applyPoll(base, poll({ active: true, status: 'generating', activity_delta: [{ message: 'Reading' }, { message: 'Writing the code' }], activity_cursor: 2 }), 2000);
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
