import { describe, expect, it } from 'vitest';
import { createSafeStorage } from '../lib/storage';
import { MemoryStorage } from '../test/memoryStorage';
import { consumePlayIntent, description, metaDescription, rememberPlayIntent, shorten } from './metadata';
import { canonicalStoreAddress, playPath, rewriteSlugPath, rewriteSurfacePath, shareAddress, storePath, vanityOrigin } from './paths';

const SITE = 'https://korvel.example';

describe('paths of a game', () => {
  it.each([
    ['public with a slug', { id: 1, public_id: 'p1', slug: 'orbit', is_public: true }, '/game/orbit/play', '/game/orbit'],
    [
      'published when is_public is absent',
      { id: 1, public_id: 'p1', slug: 'orbit', visibility: 'published' },
      '/game/orbit/play',
      '/game/orbit',
    ],
    [
      'is_public false wins over visibility',
      { id: 1, public_id: 'p1', slug: 'orbit', is_public: false, visibility: 'published' },
      '/play/p1',
      null,
    ],
    ['bad slug', { id: 1, public_id: 'p1', slug: '-orbit', is_public: true }, '/play/p1', null],
    ['no public id', { id: 9, slug: null, is_public: false }, '/play/9', null],
    [
      'private with a store URL',
      { id: 1, public_id: 'p1', is_public: false, storefront_url: 'https://korvel.example/game/orbit/' },
      '/play/p1',
      '/game/orbit',
    ],
    [
      'store URL with more path',
      { id: 1, public_id: 'p1', is_public: false, storefront_url: 'https://korvel.example/game/orbit/play' },
      '/play/p1',
      null,
    ],
  ])('%s', (_n, game, play, store) => {
    expect(playPath(game)).toBe(play);
    expect(storePath(game)).toBe(store);
  });

  it.each([
    [{ vanity_url: 'https://orbit.korvel.example/x' }, 'https://orbit.korvel.example'],
    [{ vanity_url: 'javascript:alert(1)' }, null],
    [{ vanity_url: 'not a url' }, null],
    [{ vanity_url: null }, null],
  ])('vanity origin of %j', (game, want) => {
    expect(vanityOrigin(game)).toBe(want);
  });

  it('share address: own address, else store path, else play path', () => {
    expect(shareAddress({ id: 1, vanity_url: 'https://o.korvel.example' }, SITE)).toBe('https://o.korvel.example');
    expect(shareAddress({ id: 1, slug: 'orbit', is_public: true }, SITE)).toBe(`${SITE}/game/orbit`);
    expect(shareAddress({ id: 1, public_id: 'p1' }, SITE)).toBe(`${SITE}/play/p1`);
  });

  it('canonical store address carries a non-default language prefix and the canonical slug', () => {
    const game = { id: 1, slug: 'old', canonical_slug: 'orbit', is_public: true };
    expect(canonicalStoreAddress(game, '/ru/play/p1', SITE)).toBe(`${SITE}/ru/game/orbit`);
    expect(canonicalStoreAddress(game, '/play/p1', SITE)).toBe(`${SITE}/game/orbit`);
    expect(canonicalStoreAddress({ ...game, is_public: undefined, visibility: 'published' }, '/play/p1', SITE)).toBeNull();
  });

  it.each([
    ['/play/123', 'play', '123', 'abc', '/play/abc'],
    ['/ru/play/123', 'play', '123', 'abc', '/ru/play/abc'],
    ['/launch/123/extra', 'launch', '123', 'abc', '/launch/abc/extra'],
    ['/play/1234', 'play', '123', 'abc', null],
  ])('rewrite %s', (path, surface, ref, next, want) => {
    expect(rewriteSurfacePath(path, surface, ref, next)).toBe(want);
  });

  it('rewrites a renamed slug only to a valid one', () => {
    expect(rewriteSlugPath('/ja/game/old/play', 'old', 'new-name')).toBe('/ja/game/new-name/play');
    expect(rewriteSlugPath('/game/old/play', 'old', '../x')).toBeNull();
  });
});

describe('descriptions', () => {
  it.each([
    ['tags, links and marks are cleaned', { tagline: '<b>Fly</b> [far](https://x) **now**  ~~!~~' }, 'Fly far now !'],
    ['description when no tagline', { tagline: '  ', description: '# Orbit\n\nA game' }, 'Orbit A game'],
    ['name fallback', { name: '  Orbit ' }, 'Play Orbit on Korvel'],
    ['nothing', {}, 'Play on Korvel'],
  ])('%s', (_n, game, want) => {
    expect(metaDescription(game)).toBe(want);
  });

  it('a 300-character tagline becomes at most 160 characters ending in "…", cut at a word', () => {
    const text = Array.from({ length: 60 }, (_, i) => `word${i},`).join(' ');
    const out = description({ tagline: text });
    expect(Array.from(out).length).toBeLessThanOrEqual(160);
    expect(out.endsWith('…')).toBe(true);
    expect(out).not.toMatch(/,…$/);
    expect(text.startsWith(out.slice(0, -1))).toBe(true);
  });

  it.each([
    ['x'.repeat(160), 'x'.repeat(160)],
    ['x'.repeat(161), `${'x'.repeat(159)}…`],
    [`${'a'.repeat(50)} ${'b'.repeat(150)}`, `${'a'.repeat(50)} ${'b'.repeat(108)}…`],
    [`${'a'.repeat(120)} — ${'b'.repeat(50)}`, `${'a'.repeat(120)}…`],
  ])('shorten %#', (text, want) => {
    expect(shorten(text)).toBe(want);
  });
});

describe('play intents', () => {
  const store = () => {
    const s = new MemoryStorage();
    return createSafeStorage(() => s);
  };
  it.each([
    ['fresh intent for this game', 'p1', 'like', 0, 'p1', 'like'],
    ['older than 30 minutes', 'p1', 'follow', 30 * 60_000 + 1, 'p1', null],
    ['exactly 30 minutes', 'p1', 'chat', 30 * 60_000, 'p1', 'chat'],
  ] as const)('%s', (_n, ref, action, age, asked, want) => {
    const s = store();
    rememberPlayIntent(ref, action, s, 1000);
    expect(consumePlayIntent(asked, s, 1000 + age)).toBe(want);
    expect(consumePlayIntent(asked, s, 1000 + age)).toBeNull();
  });

  it("another game's intent stays; no ref stores nothing; an unknown action is dropped", () => {
    const s = store();
    rememberPlayIntent('p1', 'comments', s, 0);
    expect(consumePlayIntent('p2', s, 0)).toBeNull();
    expect(consumePlayIntent('p1', s, 0)).toBe('comments');
    rememberPlayIntent('', 'like', s, 0);
    expect(s.get('korvel_play_intent')).toBeNull();
    s.setJson('korvel_play_intent', { ref: 'p1', action: 'delete', at: 0 });
    expect(consumePlayIntent('p1', s, 0)).toBeNull();
    expect(s.get('korvel_play_intent')).toBeNull();
  });
});
