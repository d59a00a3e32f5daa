import { describe, expect, it } from 'vitest';
import {
  DELETE_MS,
  delayOf,
  HOLD_MS,
  dashboardTier,
  nextTyping,
  showsMicrophone,
  submitLabelKey,
  TYPE_MS,
  typedText,
  TYPING_START,
  withHanded,
  type TypingState,
} from './composerRules';

describe('the new-game box action', () => {
  it.each([
    ['plan', 'composer.submit.plan'],
    ['auto', 'composer.submit.auto'],
    ['agent', 'composer.submit.create'],
    ['loop', 'composer.submit.create'],
  ] as const)('run mode %s is labelled %s', (mode, key) => expect(submitLabelKey(mode)).toBe(key));

  it.each([
    ['', true],
    ['   \n', true],
    ['a racing game', false],
  ])('text %j offers the microphone: %s', (text, mic) => expect(showsMicrophone(text)).toBe(mic));
});

describe('the typed placeholder', () => {
  const run = (examples: string[], steps: number) => {
    let s: TypingState = TYPING_START;
    const seen: { text: string; delay: number }[] = [];
    for (let i = 0; i < steps; i++) {
      s = nextTyping(s, examples);
      seen.push({ text: typedText(s, 'Ask Korvel to ', examples), delay: delayOf(s) });
    }
    return seen;
  };

  it('types letter by letter, holds the full text, deletes, then types the next example', () => {
    const seen = run(['ab', 'xyz'], 9);
    expect(seen).toEqual([
      { text: 'Ask Korvel to a', delay: TYPE_MS },
      { text: 'Ask Korvel to ab', delay: HOLD_MS },
      { text: 'Ask Korvel to a', delay: DELETE_MS },
      { text: 'Ask Korvel to ', delay: DELETE_MS },
      { text: 'Ask Korvel to ', delay: TYPE_MS },
      { text: 'Ask Korvel to x', delay: TYPE_MS },
      { text: 'Ask Korvel to xy', delay: TYPE_MS },
      { text: 'Ask Korvel to xyz', delay: HOLD_MS },
      { text: 'Ask Korvel to xy', delay: DELETE_MS },
    ]);
  });

  it('comes back to the first example after the last', () => {
    const seen = run(['a', 'b'], 7).map((x) => x.text);
    expect(seen.slice(-2)).toEqual(['Ask Korvel to ', 'Ask Korvel to a']);
  });
});

describe('the tier a new game is sent with', () => {
  const named = (extra: object = {}) => ({ experiments: { web_model_picker: 'named' }, ...extra });
  const catalogue = [
    { key: 'balanced', label: 'Balanced' },
    { key: 'premium', label: 'Premium', default: true },
  ];
  it.each([
    ['no picker arm: no catalogue and no tier', {}, null, null, null],
    ['a hidden arm: no tier even when one was remembered', { experiments: { web_model_picker: 'off' } }, null, 'balanced', null],
    ['the catalogue default when nothing was picked', named(), null, null, 'premium'],
    ['the remembered tier', named(), null, 'balanced', 'balanced'],
    ['an old remembered name resolves in the catalogue', named(), null, 'smart', 'balanced'],
    ['an unknown remembered key gives the default', named(), null, 'gone', 'premium'],
    ['the hand-off tier before the remembered one', named(), 'balanced', 'premium', 'balanced'],
    [
      "the user's own catalogue and its default",
      named({
        web_model_tiers: [
          { key: 'a', label: 'A' },
          { key: 'b', label: 'B', default: true },
        ],
      }),
      null,
      null,
      'b',
    ],
    [
      'legacy models do not apply: a new game is a web game',
      named({ can_use_legacy_models: true, legacy_model_tiers: [{ key: 'zarvane', label: 'Z' }] }),
      null,
      null,
      'premium',
    ],
  ])('%s', (_, user, handed, remembered, tier) => {
    const got = dashboardTier(user, handed, remembered);
    expect(got.tier).toBe(tier);
    expect(got.tiers === null).toBe(tier === null);
    if (tier && !('web_model_tiers' in user)) expect(got.tiers).toEqual(catalogue);
  });
});

describe('a send with handed attachments', () => {
  const none = { styleRefs: [], omniRef: null, assetIds: [] };
  it.each([
    [
      'nothing handed: the box alone',
      { styleRefs: ['s1'], omniRef: 'o1', assetIds: [1] },
      none,
      { styleRefs: ['s1'], omniRef: 'o1', assetIds: [1] },
    ],
    [
      'handed first, then the box',
      { styleRefs: ['s2'], assetIds: [2] },
      { styleRefs: ['h1'], omniRef: 'ho', assetIds: [7] },
      { styleRefs: ['h1', 's2'], omniRef: 'ho', assetIds: [7, 2] },
    ],
    [
      "the box's own character wins; repeats go once",
      { styleRefs: ['h1'], omniRef: 'mine', assetIds: [7, 3] },
      { styleRefs: ['h1'], omniRef: 'ho', assetIds: [7] },
      { styleRefs: ['h1'], omniRef: 'mine', assetIds: [7, 3] },
    ],
    ['nothing at all', { styleRefs: [], assetIds: [] }, none, { styleRefs: [], assetIds: [] }],
  ])('%s', (_name, own, handed, want) => expect(withHanded(own, handed)).toEqual(want));
});
