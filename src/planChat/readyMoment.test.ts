import { describe, expect, test } from 'vitest';
import { dealArt, momentDue, momentOptions, momentTimes, type MomentState } from './readyMoment';
import type { PlanImage } from './types';

describe('ready moment', () => {
  test.each([
    ['', { variant: 'warp', auto: false }],
    ['?moment=deal&momentMode=auto', { variant: 'deal', auto: true }],
    ['?moment=card', { variant: 'card', auto: false }],
    ['?moment=confetti&momentMode=button', { variant: 'warp', auto: false }],
    ['?momentMode=sometimes', { variant: 'warp', auto: false }],
  ])('options of %j', (search, expected) => expect(momentOptions(search)).toEqual(expected));

  test.each([
    ['portal', false, { cover: 1150, reveal: 750 }],
    ['warp', false, { cover: 1500, reveal: 650 }],
    ['deal', false, { cover: 1300, reveal: 750 }],
    ['curtain', false, { cover: 380, reveal: 950 }],
    ['curtain', true, { cover: 180, reveal: 260 }],
  ] as const)('%s times (reduced motion %s)', (variant, reduced, expected) => expect(momentTimes(variant, reduced)).toEqual(expected));

  const due: MomentState = {
    wasChatting: true,
    status: 'ready',
    hasGame: false,
    chatView: true,
    sending: false,
    variant: 'warp',
    studioOnly: false,
    shown: false,
  };
  test.each<[string, Partial<MomentState>, boolean]>([
    ['ready during this visit', {}, true],
    ['already ready when loaded', { wasChatting: false }, false],
    ['still chatting', { status: 'chatting' }, false],
    ['has a game', { hasGame: true }, false],
    ['on the review view', { chatView: false }, false],
    ['a reply still streaming', { sending: true }, false],
    ['the card variant', { variant: 'card' }, false],
    ['studio-only users', { studioOnly: true }, false],
    ['shown before for this plan', { shown: true }, false],
  ])('%s', (_name, over, expected) => expect(momentDue({ ...due, ...over })).toBe(expected));

  test('the deal lays down at most five finished, showable pictures in its order', () => {
    const img = (kind: string, status = 'done', url: string | null = `https://cdn.test/${kind}.png`): PlanImage => ({ kind, status, url });
    const images = [
      img('sheet'),
      img('strip_b'),
      img('scene', 'failed'),
      img('strip_a'),
      img('focus', 'done', 'javascript:alert(1)'),
      img('key_art'),
      img('extra'),
    ];
    expect(dealArt({ images })).toEqual([
      'https://cdn.test/key_art.png',
      'https://cdn.test/strip_a.png',
      'https://cdn.test/strip_b.png',
      'https://cdn.test/sheet.png',
    ]);
    const all = ['key_art', 'focus', 'strip_a', 'scene', 'strip_b', 'sheet'].map((k) => img(k));
    expect(dealArt({ images: all })).toHaveLength(5);
  });
});
