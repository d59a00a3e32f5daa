import { effectiveRail } from './railStore';
import { readSiteBanner, railStatus, shellRefetchIntervals, withCurrentGame, type RailGame } from './shellQueries';
import {
  activeNavItem,
  badgeText,
  deviceClass,
  headerTitleKey,
  isImmersive,
  monogramHue,
  monogramLetter,
  subItemOf,
  youActive,
} from './shellPaths';

describe('device class and rail', () => {
  test.each([
    [600, 'phone', { shown: false, width: 0 }],
    [767, 'phone', { shown: false, width: 0 }],
    [768, 'tablet', { shown: true, collapsed: true, canToggle: false, width: 72 }],
    [900, 'tablet', { shown: true, collapsed: true, canToggle: false, width: 72 }],
    [1280, 'desktop', { shown: true, collapsed: false, canToggle: true, width: 240 }],
  ] as const)('%i px is a %s', (width, device, rail) => {
    expect(deviceClass(width)).toBe(device);
    expect(effectiveRail(device, false)).toMatchObject(rail);
  });

  test('a tablet stays collapsed whatever is stored; a desktop follows the stored state; a page may force it', () => {
    expect(effectiveRail('tablet', false).collapsed).toBe(true);
    expect(effectiveRail('desktop', true)).toMatchObject({ collapsed: true, width: 72, canToggle: true });
    expect(effectiveRail('desktop', false, true)).toMatchObject({ collapsed: true, canToggle: false });
  });
});

describe('paths', () => {
  test.each([
    ['/', 'home'],
    ['/dashboard', 'home'],
    ['/play', 'play'],
    ['/play/tag/rpg', 'play'],
    ['/game/moon/play', 'play'],
    ['/create', 'library'],
    ['/studio/5', 'library'],
    ['/my-games/plans', 'library'],
    ['/library', 'library'],
    ['/following', 'saved'],
    ['/saved', 'saved'],
    ['/activity', 'activity'],
    ['/settings', null],
    ['/homework', null],
  ])('%s is under %s', (path, item) => {
    expect(activeNavItem(path)).toBe(item);
  });

  test.each([
    ['/studio', true],
    ['/studio/5', true],
    ['/studio/5/canvas', true],
    ['/studio/5/settings/steam', false],
    ['/game/moon/play', true],
    ['/play/42', true],
    ['/play/charts', false],
    ['/play/tags', false],
    ['/play/games-without-ads', false],
    ['/play', false],
    ['/launch/3', true],
    ['/plan/9/chat', true],
    ['/onboarding/first-game', true],
    ['/bare', true],
    ['/home', false],
  ])('%s immersive: %s', (path, immersive) => {
    expect(isImmersive(path)).toBe(immersive);
  });

  test.each([
    ['/play/browse', 'title.play'],
    ['/game/moon', null],
    ['/create', 'title.create'],
    ['/favorites', 'title.saved'],
    ['/settings/account', 'title.settings'],
    ['/studio/4/settings/steam', 'title.gameSettings'],
    ['/numbers', 'title.numbers'],
    ['/home', null],
  ])('%s has the title %s', (path, key) => {
    expect(headerTitleKey(path)).toBe(key);
  });

  test('"You" is active on settings, numbers and the own profile only; sub-items fall back', () => {
    expect([
      youActive('/settings/privacy', 'ada'),
      youActive('/numbers', 'ada'),
      youActive('/u/ada', 'ada'),
      youActive('/u/bob', 'ada'),
    ]).toEqual([true, true, true, false]);
    expect([subItemOf('saved', 'following'), subItemOf('saved', 'nope'), subItemOf('activity', null)]).toEqual([
      'following',
      'recent',
      'all',
    ]);
  });
});

describe('rail details', () => {
  test('badge, monogram and hue', () => {
    expect([badgeText(7), badgeText(99), badgeText(100)]).toEqual(['7', '99', '99+']);
    expect([monogramLetter(' moon'), monogramLetter(''), monogramLetter(null)]).toEqual(['M', '?', '?']);
    // FNV-1a of "101" is 0x6833d62f.
    expect(monogramHue(101)).toBe(0x6833d62f % 360);
  });

  test.each([
    [{ run_state: 'queued' }, false, 'building'],
    [{ run_state: 'plan_ready' }, false, 'needs_you'],
    [{ status: 'processing' }, true, 'building'],
    [{ status: 'awaiting_approval' }, true, 'needs_you'],
    [{ run_state: 'idle', is_published: true }, false, 'live'],
    [{ run_state: 'idle' }, false, null],
  ])('%o (fallback list %s) is %s', (game, fallback, status) => {
    expect(railStatus(game, fallback)).toBe(status);
  });

  test('the game open in the studio goes first with its newer name', () => {
    const g = (id: string, name: string): RailGame => ({ id, name, image: null, status: null, editedAt: null });
    expect(
      withCurrentGame([g('1', 'a'), g('2', 'b')], { ...g('2', 'b2'), status: 'building' }).map((x) => [x.id, x.name, x.status]),
    ).toEqual([
      ['2', 'b2', 'building'],
      ['1', 'a', null],
    ]);
  });

  test('lists poll only while the socket is not live: unread 60 s, rail games 30 s', () => {
    expect(shellRefetchIntervals('open')).toEqual({ unread: false, railGames: false });
    expect(shellRefetchIntervals('reconnecting')).toEqual({ unread: false, railGames: 30_000 });
    expect(shellRefetchIntervals('unavailable')).toEqual({ unread: 60_000, railGames: 30_000 });
    expect(shellRefetchIntervals('idle')).toEqual({ unread: 60_000, railGames: 30_000 });
  });

  test.each([
    [
      { visible: true, text: 'Maintenance tonight', color: 'red' },
      { text: 'Maintenance tonight', color: 'red' },
    ],
    [
      { visible: true, text: 'x', color: 'purple' },
      { text: 'x', color: 'foreground' },
    ],
    [{ visible: true, text: '   ', color: 'red' }, null],
    [{ visible: false, text: 'x', color: 'red' }, null],
    [null, null],
  ])('banner %o', (value, expected) => {
    expect(readSiteBanner(value)).toEqual(expected);
  });
});
