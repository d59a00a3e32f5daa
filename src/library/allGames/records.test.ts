import { describe, expect, it } from 'vitest';
import { canRename, detailStatus, extraSettings, filterGames, mayEdit, pictureTarget, storeOrPlay, type GameRecord } from './records';

const rec = (over: Partial<GameRecord>): GameRecord => ({ id: 7, name: 'G', status: 'completed', ...over });

describe('the older game records', () => {
  it.each([
    ['all keeps the list as read', 'all', [1, 2, 3, 4]],
    ['completed', 'completed', [1]],
    ['processing', 'processing', [2]],
    ['pending leaves an unknown status out', 'pending', [3]],
  ] as const)('filter %s', (_name, filter, ids) => {
    const games = [
      rec({ id: 1 }),
      rec({ id: 2, status: 'processing' }),
      rec({ id: 3, status: 'pending' }),
      rec({ id: 4, status: 'weird' }),
    ];
    expect(filterGames(games, filter).map((g) => g.id)).toEqual(ids);
  });

  it.each([
    ['completed, not playable, leads to the studio', rec({}), '/studio/7'],
    ['in progress leads to the studio', rec({ status: 'awaiting_input', slug: 's', play_url: '/play/p' }), '/studio/7'],
    [
      'an unpublished game with a slug leads to its store page',
      rec({ slug: 'sky', play_url: '/play/p', visibility: 'draft' }),
      '/game/sky',
    ],
    ['a desktop game without a slug leads to its play path', rec({ platform_tier: 'desktop' }), '/play/7'],
  ])('picture: %s', (_name, game, target) => {
    expect(pictureTarget(game)).toBe(target);
  });

  it.each([
    ['published with a slug: the store page', rec({ visibility: 'published', slug: 'sky', play_url: '/play/p' }), '/game/sky'],
    ['unpublished with a slug: the play path', rec({ visibility: 'draft', slug: 'sky', play_url: '/play/p' }), '/play/p'],
    ['an outside play address is not followed', rec({ play_url: 'https://evil.example/' }), '/play/7'],
    ['a protocol-relative play address is not followed', rec({ play_url: '//evil.example/' }), '/play/7'],
  ])('name and play: %s', (_name, game, target) => {
    expect(storeOrPlay(game)).toBe(target);
  });

  it.each([
    ['owner of a company game', rec({ user: 'me', organization: { name: 'Co' } }), true],
    ["a colleague's company game", rec({ user: 'zoe', organization: { name: 'Co' } }), false],
    ['a game with no organization', rec({ user: 'zoe' }), true],
  ])('may edit: %s', (_name, game, expected) => {
    expect(mayEdit(game, 'me')).toBe(expected);
  });

  it.each([
    ['known', 'awaiting_approval', 'awaiting_approval'],
    ['unknown reads as pending', 'exploded', 'pending'],
  ])('detail status %s', (_name, status, expected) => {
    expect(detailStatus(status)).toBe(expected);
  });

  it.each([
    ['no customization', null, null],
    ['only a prompt', { prompt: 'x' }, null],
    ['more keys', { prompt: 'x', speed: 2, theme: 'dark' }, '{\n  "speed": 2,\n  "theme": "dark"\n}'],
  ])('additional settings: %s', (_name, customization, expected) => {
    expect(extraSettings(customization)).toBe(expected);
  });

  it.each([
    ['same name', 'Sky', 'Sky', false],
    ['blanks', '   ', 'Sky', false],
    ['same name with spaces', ' Sky ', 'Sky', false],
    ['new name', 'Sky 2', 'Sky', true],
  ])('rename: %s', (_name, text, current, expected) => {
    expect(canRename(text, current)).toBe(expected);
  });
});
