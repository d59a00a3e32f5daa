import { describe, expect, test } from 'vitest';
import { cleanUsername } from '../../lib/username';
import { answersFromRecord, canFinish, finishTarget, neighbour, startStep, stepsFor, type FinishContext } from './steps';

const ids = (list: { id: string }[]) => list.map((s) => s.id);
const FULL_NO_FRUSTRATION = ['usage_intent', 'acquisition_source', 'make_or_sell', 'persona', 'goal', 'username'];

describe('step order', () => {
  test.each([
    ['full, no persona yet', 'full', {}, FULL_NO_FRUSTRATION],
    ['full, beginner', 'full', { persona: 'beginner' }, FULL_NO_FRUSTRATION],
    [
      'full, game developer',
      'full',
      { persona: 'game_developer' },
      ['usage_intent', 'acquisition_source', 'make_or_sell', 'persona', 'frustration', 'goal', 'username'],
    ],
    [
      'full, vibe coder',
      'full',
      { persona: 'vibe_coder' },
      ['usage_intent', 'acquisition_source', 'make_or_sell', 'persona', 'frustration', 'goal', 'username'],
    ],
    ['full, content creator', 'full', { persona: 'content_creator' }, FULL_NO_FRUSTRATION],
    ['short', 'short', { persona: 'game_developer' }, ['acquisition_source', 'username']],
  ] as const)('%s', (_name, variant, answers, expected) => expect(ids(stepsFor(variant, answers))).toEqual(expected));

  test('changing persona back re-inserts frustration right after persona', () => {
    expect(neighbour('full', { persona: 'beginner' }, 'persona', 1)).toBe('goal');
    expect(neighbour('full', { persona: 'game_developer' }, 'persona', 1)).toBe('frustration');
    expect(neighbour('full', { persona: 'game_developer' }, 'goal', -1)).toBe('frustration');
    expect(neighbour('full', {}, 'username', 1)).toBeNull();
    expect(neighbour('full', {}, 'usage_intent', -1)).toBeNull();
  });

  test.each([
    ['nothing answered', 'full', {}, 'usage_intent'],
    ['the first two answered', 'full', { usage_intent: 'personal', acquisition_source: 'x' }, 'make_or_sell'],
    [
      'everything answered',
      'full',
      { usage_intent: 'a', acquisition_source: 'b', make_or_sell: 'c', persona: 'beginner', goal: 'd' },
      'username',
    ],
    ['short with its question answered', 'short', { acquisition_source: 'x' }, 'username'],
  ] as const)('a returning user with %s starts at %s', (_name, variant, answers, expected) =>
    expect(startStep(variant, answers)).toBe(expected),
  );

  test('the server record becomes the answer map', () => {
    expect(
      answersFromRecord({
        is_complete: false,
        usage_intent: 'business',
        persona: null,
        goal: '',
        answers: { make_or_sell: 'just_make', other: 'x' },
      }),
    ).toEqual({
      usage_intent: 'business',
      make_or_sell: 'just_make',
    });
    expect(answersFromRecord(null)).toEqual({});
  });
});

describe('username step', () => {
  test.each([
    ['Ada Lovelace!', 'adalovelace'],
    ['MIXED_case_99', 'mixed_case_99'],
    ['ü-ber', 'ber'],
    ['x'.repeat(40), 'x'.repeat(30)],
  ])('%j is kept as %j', (raw, clean) => expect(cleanUsername(raw)).toBe(clean));

  const base = { value: 'newname', current: 'ada', available: true as boolean | null, checking: false, terms: true, saving: false };
  test.each([
    ['an available new name', base, true],
    ['the unchanged name', { ...base, value: 'ada', available: null }, true],
    ['a taken name', { ...base, available: false }, false],
    ['an unknown answer', { ...base, available: null }, false],
    ['a check running', { ...base, checking: true }, false],
    ['terms not ticked', { ...base, terms: false }, false],
    ['too short', { ...base, value: 'ab' }, false],
    ['saving', { ...base, saving: true }, false],
  ])('continue with %s: %s', (_name, state, expected) => expect(canFinish(state)).toBe(expected));
});

describe('where onboarding ends', () => {
  const base: FinishContext = {
    planChatByDefault: false,
    planChatRailVariant: 'control',
    guidedFlowVariant: 'control',
    pendingPrompt: 'a farm game',
    pendingStyleImage: null,
    pendingRunMode: null,
    welcomeMessage: 'Welcome to Korvel!',
  };
  test.each([
    ['everyone else: the create home', base, '/create', null],
    ['plan chat by default: the create home in plan mode', { ...base, planChatByDefault: true }, '/create', 'plan'],
    [
      'plan chat by default, rail variant',
      { ...base, planChatByDefault: true, planChatRailVariant: 'rail' },
      '/onboarding/first-game',
      undefined,
    ],
    ['guided flow variant', { ...base, guidedFlowVariant: 'guided_flow' }, '/onboarding/first-game', undefined],
    [
      'guided flow ignored when plan chat is the default',
      { ...base, planChatByDefault: true, guidedFlowVariant: 'guided_flow' },
      '/create',
      'plan',
    ],
    [
      'a pending style image keeps the user on the create home',
      { ...base, guidedFlowVariant: 'guided_flow', pendingStyleImage: 'https://c/x.png' },
      '/create',
      null,
    ],
    ['a pending run mode is carried', { ...base, pendingRunMode: 'loop' }, '/create', 'loop'],
  ] as const)('%s', (_name, context, to, runMode) => {
    const target = finishTarget(context);
    expect(target.to).toBe(to);
    if (target.to === '/create') {
      expect(target.state).toEqual({
        welcomeMessage: 'Welcome to Korvel!',
        prompt: 'a farm game',
        styleImageSrc: context.pendingStyleImage,
        runMode,
      });
    } else {
      expect(target.state).toEqual({ prompt: 'a farm game' });
    }
  });
});
