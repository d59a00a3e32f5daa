import { describe, expect, it } from 'vitest';
import { askCloses, shouldAsk, type AskInputs } from './buildAsk';

const base: AskInputs = {
  variant: 'on',
  sessionId: 'run-3',
  running: false,
  entry: { session_id: 'run-3', rating: null, reason_codes: [], comment: '' },
  shownBefore: false,
};

describe('build rating ask', () => {
  it.each([
    ['an unrated finished build', {}, true],
    ['the experiment off', { variant: 'off' }, false],
    ['the page default (no server assignment)', { variant: 'control' }, false],
    ['no offered build', { sessionId: null }, false],
    ['a run going', { running: true }, false],
    ['feedback not loaded yet', { entry: null }, false],
    ['already rated', { entry: { ...base.entry!, rating: 'up' as const } }, false],
    ['asked on another device', { entry: { ...base.entry!, asked: 'shown' } }, false],
    ['shown here before', { shownBefore: true }, false],
  ])('%s', (_, over, want) => expect(shouldAsk({ ...base, ...over })).toBe(want));

  it.each([
    [true, null, null, 'new_run'],
    [false, 'down', 'up', 'changed_elsewhere'],
    [false, null, 'up', 'changed_elsewhere'],
    [false, 'up', 'up', null],
    [false, null, null, null],
  ] as const)('running %s, stored %s, written %s → %s', (running, stored, written, want) =>
    expect(askCloses(running, stored, written)).toBe(want),
  );
});
