import { describe, expect, it } from 'vitest';
import type { ChatMessage } from '../../agent/types';
import { actionLine, promptDetail, promptPhase, promptProgress, proposalLabel, runOutcome } from './promptRules';

const gen = (status: string): ChatMessage =>
  ({ role: 'assistant', content: '', message_type: 'generation', metadata: { status } }) as unknown as ChatMessage;

describe('in-game prompt rules', () => {
  it.each([
    [{ hasGame: false, loadFailed: false, sending: false, generating: false, outcome: null }, 'loading'],
    [{ hasGame: false, loadFailed: true, sending: true, generating: false, outcome: null }, 'error'],
    [{ hasGame: true, loadFailed: false, sending: true, generating: true, outcome: null }, 'sending'],
    [{ hasGame: true, loadFailed: false, sending: false, generating: true, outcome: 'done' }, 'working'],
    [{ hasGame: true, loadFailed: false, sending: false, generating: false, outcome: 'failed' }, 'failed'],
    [{ hasGame: true, loadFailed: false, sending: false, generating: false, outcome: null }, 'idle'],
  ] as const)('phase of %j is %s', (s, phase) => expect(promptPhase(s)).toBe(phase));

  it.each([
    [{ status: 'complete' }, [gen('failed')], 'done'],
    [{ status: 'cancelled' }, [], 'failed'],
    [{ status: 'error' }, [], 'failed'],
    [{ status: 'idle' }, [gen('complete'), gen('failed')], 'failed'],
    [{ status: 'idle' }, [gen('failed'), gen('complete')], 'done'],
    [null, [], 'done'],
  ])('outcome of %j over %j', (status, messages, expected) => expect(runOutcome(status, messages)).toBe(expected));

  it.each([
    [100, 99],
    [42.4, 42],
    [0, null],
    [0.3, null],
    [-5, null],
    [undefined, null],
    [Number.NaN, null],
  ])('progress %s shows %s', (percent, shown) => expect(promptProgress(percent)).toBe(shown));

  it('detail prefers the current action, then the phase', () => {
    expect(promptDetail({ current_action: ' Writing ', current_phase: 'Build' })).toBe('Writing');
    expect(promptDetail({ current_phase: 'Build', phase: 'x' })).toBe('Build');
    expect(promptDetail({})).toBeNull();
  });

  it('the live step skips to-do steps, wordless steps and helper steps while helpers run', () => {
    const log = [
      { status: 'in_progress', message: 'Reading main.js' },
      { status: 'in_progress', message: 'Helper drawing', agent_id: 'h1' },
      { status: 'in_progress', tool_name: 'TodoWrite', message: 'Plan' },
      { status: 'in_progress', message: '  ' },
      { status: 'done', message: 'Finished' },
    ];
    expect(actionLine(log, false)).toEqual({ text: 'Helper drawing' });
    expect(actionLine(log, true)).toEqual({ text: 'Reading main.js' });
    expect(actionLine([], true)).toEqual({ key: 'helpers' });
    expect(actionLine([], false)).toEqual({ key: 'thinking' });
  });

  it.each([
    ['build a castle', 'build a castle'],
    ['Build: castle', 'Build: castle'],
    ['castle', 'Build: castle'],
    ['builder', 'Build: builder'],
    ['  ', 'Build this change'],
    ['BUILD it', 'BUILD it'],
  ])('proposal %j reads %j', (label, text) => expect(proposalLabel(label)).toBe(text));

  it('a localized prefix is kept; a CJK prefix takes any following character', () => {
    const words = { empty: 'この変更を作成', prefix: '作成：', withLabel: (l: string) => `作成：${l}` };
    expect(proposalLabel('作成する城', words)).toBe('作成する城');
    expect(proposalLabel('城', words)).toBe('作成：城');
  });
});
