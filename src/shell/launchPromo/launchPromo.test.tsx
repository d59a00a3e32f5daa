import { renderHook } from '@testing-library/react';
import { defaultLaunchPromo } from '../../../web-tests/fixture-server/routes/launchPromo.mjs';
import { copyFor, parsePromo, promoHref } from './launchPromo';
import { useLaunchCampaign } from './LaunchCampaignProvider';
import { clipLabel, clipProgress, nextClip } from './reel';

describe('addresses from the server', () => {
  it.each([
    ['/create', { kind: 'app', path: '/create' }],
    ['/play/tag/rpg?x=1', { kind: 'app', path: '/play/tag/rpg?x=1' }],
    ['https://example.org/news', { kind: 'external', url: 'https://example.org/news' }],
    ['//evil.example/x', null],
    ['/\\evil.example', null],
    ['http://example.org/', null],
    ['javascript:alert(1)', null],
    ['data:text/html,hi', null],
    ['https://user:pw@example.org/', null],
    ['create', null],
    ['/a\nb', null],
    [42, null],
    [null, null],
  ])('%j', (raw, want) => {
    expect(promoHref(raw)).toEqual(want);
  });

  it('drops unsafe action and clip addresses from a promotion', () => {
    const promo = parsePromo({
      promo: {
        key: 'k',
        primary: { mode: 'signup', href: 'javascript:alert(1)' },
        secondary: { href: '//elsewhere.example/' },
        clips: [{ id: 'a', video: 'http://plain.example/v.mp4', poster: '/p.png' }],
      },
    })!;
    expect(promo.primary.href).toBeNull();
    expect(promo.secondary).toEqual({ href: null });
    expect(promo.clips[0]).toMatchObject({ video: '', poster: '/p.png' });
  });

  it.each([[null], [{}], [{ promo: null }], [{ promo: { title: 'no key' } }], [{ promo: 'text' }]])('no promotion in %j', (answer) => {
    expect(parsePromo(answer)).toBeNull();
  });

  it('an unknown accent reads as the text colour', () => {
    expect(parsePromo({ promo: { key: 'k', pill: { accent: 'chartreuse' } } })!.pill.accent).toBe('foreground');
  });
});

describe('copy by language', () => {
  const promo = parsePromo({ promo: defaultLaunchPromo() })!;
  it.each([
    ['ru', 'Живые миры из одного предложения'],
    ['en', 'Living worlds, built from one sentence'],
    ['ja', 'Living worlds, built from one sentence'],
  ])('%s reads %j', (language, title) => {
    expect(copyFor(promo, language).title).toBe(title);
  });
  it('without the default language the first entry is used; without any, empty copy', () => {
    expect(copyFor({ copy: { ko: { title: '세계' } } }, 'ja').title).toBe('세계');
    expect(copyFor({ copy: {} }, 'ja')).toMatchObject({ title: '', points: [] });
  });
});

describe('the reel clock', () => {
  it.each([
    ['a video with a known duration', { hasVideo: true, currentTime: 3, duration: 12, elapsedMs: 99_000 }, 0.25],
    ['a video at its end', { hasVideo: true, currentTime: 12, duration: 12, elapsedMs: 0 }, 1],
    ['unknown duration, first 3 s', { hasVideo: true, duration: Number.NaN, elapsedMs: 2999 }, 0],
    ['unknown duration, at 3 s', { hasVideo: true, duration: Number.NaN, elapsedMs: 3000 }, 0.5],
    ['unknown duration, after 6 s', { hasVideo: true, duration: Infinity, elapsedMs: 6000 }, 1],
    ['no video counts by time', { hasVideo: false, elapsedMs: 1500 }, 0.25],
    ['no video past its time', { hasVideo: false, elapsedMs: 60_000 }, 1],
  ])('%s', (_label, clock, want) => {
    expect(clipProgress(clock)).toBeCloseTo(want, 6);
  });
  it.each([
    [0, 3, 1],
    [2, 3, 0],
    [0, 1, 0],
  ])('after clip %i of %i comes %i', (i, n, want) => {
    expect(nextClip(i, n)).toBe(want);
  });
  it.each([
    ['Korvel Harbor at dusk', 'Harbor at dusk'],
    ['Market by Korvel and Korvel', 'Market by and Korvel'],
    ['Storm', 'Storm'],
  ])('the tab of %j reads %j', (title, want) => {
    expect(clipLabel(title)).toBe(want);
  });
});

it('the campaign outside its provider fails plainly', () => {
  expect(() => renderHook(() => useLaunchCampaign())).toThrow('useLaunchCampaign must be used within a LaunchCampaignProvider');
});
