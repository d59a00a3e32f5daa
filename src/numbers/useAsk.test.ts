import type { AskEvent } from './askStream';
import { applyAskEvent, historyOf, type AskMessage } from './useAsk';

const start: AskMessage = { role: 'assistant', content: '', charts: [] };
const bar = (title: string) => ({ kind: 'bar', title, points: [] });

function run(events: AskEvent[]) {
  let answer = start;
  const errors = [];
  for (const e of events) {
    const next = applyAskEvent(answer, e);
    answer = next.answer;
    if (next.error) errors.push(next.error);
  }
  return { answer, errors };
}

describe('an answer as its events arrive', () => {
  it.each([
    [
      'deltas append',
      [
        { type: 'delta', text: 'Hel' },
        { type: 'delta', text: 'lo' },
      ],
      { content: 'Hello', charts: [] },
    ],
    [
      'two charts of the same kind and title add one',
      [
        { type: 'chart', chart: bar('Days') },
        { type: 'chart', chart: bar('Days') },
      ],
      { content: '', charts: [bar('Days')] },
    ],
    [
      'charts of other titles add',
      [
        { type: 'chart', chart: bar('Days') },
        { type: 'chart', chart: bar('Weeks') },
      ],
      { content: '', charts: [bar('Days'), bar('Weeks')] },
    ],
    [
      'the final message replaces text and charts',
      [
        { type: 'delta', text: 'draft' },
        { type: 'chart', chart: bar('A') },
        { type: 'message', message: { content: 'Final.', charts: [bar('B')], answer_id: 4 } },
      ],
      { content: 'Final.', charts: [bar('B')], failed: false, answerId: 4 },
    ],
    [
      'an empty final message keeps what arrived',
      [
        { type: 'delta', text: 'kept' },
        { type: 'chart', chart: bar('A') },
        { type: 'message', message: { content: '', charts: [], failed: true } },
      ],
      { content: 'kept', charts: [bar('A')], failed: true, answerId: null },
    ],
  ] as [string, AskEvent[], Partial<AskMessage>][])('%s', (_name, events, expected) => {
    expect(run(events).answer).toEqual({ ...start, ...expected });
  });

  it('an error event is recorded as a server error with its code and reference', () => {
    expect(run([{ type: 'error', error: 'rate_limited', message: 'Slow', ref: 'r9' }]).errors).toEqual([
      { status: 500, code: 'rate_limited', message: 'Slow', ref: 'r9' },
    ]);
  });

  it('the history keeps only messages that say something', () => {
    expect(
      historyOf([
        { role: 'user', content: 'Why?', charts: [] },
        { role: 'assistant', content: '  ', charts: [bar('x')] },
        { role: 'assistant', content: 'Because.', charts: [] },
      ]),
    ).toEqual([
      { role: 'user', content: 'Why?' },
      { role: 'assistant', content: 'Because.' },
    ]);
  });
});
