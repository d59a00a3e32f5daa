import { describe, expect, it } from 'vitest';
import { closeStep, manageValue, openStep, withoutKeys } from './manageHistory';
import { resolveSection, visiblePages, placeById } from './places';
import { documentTitle, readTabParam, routeLock, tabForRoute, toolSection, type PreviewTab } from './previewTabs';
import { chatWidthCss, clampRatio, initialWidth, ratioAfterKey, ratioAt, separatorValues, storedRatio } from './split';
import { playChoice, type PlayChoice } from './StudioPlayer';

describe('the tab parameter', () => {
  const desktop = { phone: false, godot: false };
  const phone = { phone: true, godot: false };
  it.each([
    ['game', desktop, { kind: 'preview', tab: 'game' }],
    ['  Services ', desktop, { kind: 'preview', tab: 'services' }],
    ['assets', desktop, { kind: 'preview', tab: 'assets' }],
    ['code', desktop, { kind: 'preview', tab: 'code' }],
    ['world', desktop, { kind: 'preview', tab: 'game' }],
    ['world', { phone: false, godot: true }, { kind: 'preview', tab: 'world' }],
    ['animations', desktop, { kind: 'preview', tab: 'game' }],
    ['vfx', desktop, { kind: 'preview', tab: 'game' }],
    ['addons', desktop, { kind: 'preview', tab: 'game' }],
    ['chat', desktop, { kind: 'ignore' }],
    ['chat', phone, { kind: 'chat' }],
    ['code', phone, { kind: 'preview', tab: 'game' }],
    ['services', phone, { kind: 'preview', tab: 'services' }],
    ['details', desktop, { kind: 'ignore' }],
    ['plan', desktop, { kind: 'ignore' }],
    ['', desktop, { kind: 'ignore' }],
  ])('%j on %j', (raw, device, expected) => {
    expect(readTabParam(raw, device)).toEqual(expected);
  });
  it('absent is ignored', () => expect(readTabParam(null, desktop)).toEqual({ kind: 'ignore' }));
});

describe('media and canvas routes', () => {
  it.each<[string, PreviewTab, PreviewTab]>([
    ['/studio/12/media', 'game', 'media'],
    ['/studio/12/media', 'details', 'details'],
    ['/studio/12/media', 'canvas', 'media'],
    ['/studio/12/canvas', 'game', 'canvas'],
    ['/studio/12/canvas', 'preview-build', 'preview-build'],
    ['/studio/12', 'media', 'game'],
    ['/studio/12', 'canvas', 'game'],
    ['/studio/12', 'details', 'details'],
    ['/ja/studio/12/media', 'game', 'media'],
  ])('%s with %s shows %s', (path, tab, shown) => {
    expect(tabForRoute(tab, routeLock(path))).toBe(shown);
  });
  it('titles', () => {
    expect(documentTitle('media', 'Orbit')).toMatchObject({ fallback: 'Media Kit — {{name}}', name: 'Orbit' });
    expect(documentTitle('canvas', null)).toMatchObject({ fallback: 'Studio | Korvel' });
    expect(documentTitle(null, 'Orbit')).toMatchObject({ fallback: 'Studio | Korvel' });
  });
  it.each<[PreviewTab, boolean, string | null]>([
    ['services', false, 'services'],
    ['services', true, 'services'],
    ['assets', false, 'assets'],
    ['assets', true, null],
    ['code', false, 'code'],
    ['game', false, null],
  ])('tool %s (phone %s) opens manage %s', (tab, phone, section) => expect(toolSection(tab, phone)).toBe(section));
});

describe('manage sections', () => {
  it.each([
    ['exports', 'platforms', null],
    ['steam', 'platforms', 'steam'],
    ['app-store', 'platforms', 'app-store'],
    ['bogus', 'overview', null],
    ['preferences', 'who', null],
    ['access', 'who', null],
    ['information', 'store', null],
    ['media', 'store', null],
    ['numbers-health', 'numbers', null],
    ['advanced', 'settings', null],
    [' CODE ', 'code', null],
  ])('%s opens %s', (value, place, standalone) => {
    expect(resolveSection(value)).toMatchObject({ place: { id: place }, standalone });
  });
  it('an empty value opens nothing', () => expect(resolveSection('  ')).toBeNull());
  it('the older settings key opens the pane on information by default', () => {
    expect(manageValue('?settings=')).toBe('information');
    expect(manageValue('?settings=preferences')).toBe('preferences');
    expect(manageValue('?manage=code&settings=media')).toBe('code');
    expect(manageValue('?tab=game')).toBeNull();
  });
  it('community lists its pages only when shown, player chat only on request', () => {
    expect(visiblePages(placeById('community'), false)).toEqual([]);
    expect(visiblePages(placeById('community'), true)).toEqual(['community']);
    expect(visiblePages(placeById('community'), true, true)).toEqual(['community', 'community-chat']);
    expect(visiblePages(placeById('who'), true)).toEqual([]);
  });
});

describe('manage history', () => {
  it('a first open pushes and marks the entry; later sections replace; closing goes back once', () => {
    const first = openStep('?x=1&tab=code', '#top', { keep: 1 }, 'overview');
    expect(first).toEqual({ search: '?x=1&manage=overview', hash: '#top', state: { keep: 1, studioManagePushed: true }, replace: false });
    let step = first;
    for (const section of ['numbers', 'code', 'who'])
      step = openStep(step.search, '', step.state, section, section === 'who' ? 'list' : undefined);
    expect(step).toMatchObject({ search: '?x=1&manage=who', hash: '#list', replace: true, state: { studioManagePushed: true } });
    expect(closeStep(step.search, step.state, 3)).toEqual({ kind: 'back' });
  });
  it('opening over the older settings key replaces it without pushing', () => {
    expect(openStep('?settings=media', '', null, 'code')).toEqual({ search: '?manage=code', hash: '', state: {}, replace: true });
  });
  it('a pane opened by the address (not pushed), or alone in history, closes by replacing', () => {
    expect(closeStep('?manage=code&x=1', { keep: 1 }, 5)).toEqual({ kind: 'replace', search: '?x=1', hash: '', state: { keep: 1 } });
    expect(closeStep('?manage=code', { studioManagePushed: true }, 1)).toEqual({ kind: 'replace', search: '', hash: '', state: {} });
  });
  it('one-shot keys leave the address', () => {
    expect(withoutKeys('?tab=code&a=1', ['tab'])).toBe('?a=1');
    expect(withoutKeys('?prompt=hi&insight=4', ['prompt', 'insight'])).toBe('');
  });
});

describe('split and side widths', () => {
  it.each([
    [0.1, 1600, 0, 0.24],
    [0.9, 1600, 0, 0.75],
    [0.5, 1600, 0, 0.5],
    [0.9, 1000, 460, 0.54],
    [0.5, 500, 460, 0.24],
    [Number.NaN, 1600, 0, 0.275],
  ])('ratio %s over %s px with reserve %s is %s', (ratio, width, reserve, expected) => {
    expect(clampRatio(ratio, width, reserve)).toBeCloseTo(expected, 5);
  });
  it('a pointer sets the ratio from the split left edge', () => {
    expect(ratioAt(600, 100, 1000, 0)).toBeCloseTo(0.5);
    expect(ratioAt(100, 100, 1000, 0)).toBeCloseTo(0.24);
  });
  it.each([
    [null, 0.275],
    ['abc', 0.275],
    ['0.5', 0.5],
    ['2', 0.75],
  ])('stored ratio %j reads %s', (raw, expected) => expect(storedRatio(raw)).toBe(expected));
  it.each<[string, number, number, number, number | null]>([
    ['ArrowRight', 0.5, 1600, 0, 0.52],
    ['ArrowLeft', 0.5, 1600, 0, 0.48],
    ['ArrowLeft', 0.25, 1600, 0, 0.24],
    ['ArrowRight', 0.74, 1600, 0, 0.75],
    ['ArrowRight', 0.54, 1000, 460, 0.54],
    ['Enter', 0.5, 1600, 0, null],
  ])('%s on the handle at %s over %s px (reserve %s) gives %s', (key, ratio, width, reserve, expected) => {
    const next = ratioAfterKey(key, ratio, width, reserve);
    if (expected === null) expect(next).toBeNull();
    else expect(next).toBeCloseTo(expected, 5);
  });
  it.each([
    [0.275, { now: 28, min: 24, max: 75 }],
    [0.75, { now: 75, min: 24, max: 75 }],
  ])('the handle at %s announces %o', (ratio, values) => expect(separatorValues(ratio)).toEqual(values));
  it('an open manage pane keeps 460 px', () => {
    expect(chatWidthCss(0.275, false)).toBe('27.50%');
    expect(chatWidthCss(0.5, true)).toBe('min(50.00%, calc(100% - 460px))');
  });
  it.each([
    [null, 240, 240],
    ['300', 240, 300],
    ['9000', 240, 480],
    ['10', 240, 180],
    ['x', 900, 480],
  ])('a stored width %j (default %s) starts at %s', (raw, def, expected) => expect(initialWidth(raw, def, 180, 480)).toBe(expected));
});

describe('links inside the manage pane', () => {
  const origin = 'https://app.korvel.example';
  it.each([
    ['/studio/12/settings/media', 'media'],
    ['/studio/12/settings', 'information'],
    ['/ja/studio/12/settings/access', 'access'],
    [`${origin}/studio/12/settings/advanced`, 'advanced'],
    ['/studio/12/settings/steam', null],
    ['/studio/12/settings/app-store', null],
    ['/studio/13/settings/media', null],
    ['https://evil.example/studio/12/settings/media', null],
    ['/studio/12/media', null],
  ])('%s opens %s in place', async (href, section) => {
    const { settingsSectionOfLink } = await import('./ManagePane');
    expect(settingsSectionOfLink(href, 12, origin)).toBe(section);
  });
});

describe('manage badges and the store preview', () => {
  it('the community place lists its pages only once shown; waiting comments count on Comments', async () => {
    const { manageBadges, pageBadge } = await import('./manageBadges');
    const community = placeById('community')!;
    expect(visiblePages(community, manageBadges.get().shown)).toEqual([]);
    manageBadges.set({ shown: true, waiting: 3 });
    expect(visiblePages(community, manageBadges.get().shown)).toEqual(['community']);
    expect(pageBadge('community', manageBadges.get())).toBe(3);
    expect(pageBadge('community-chat', manageBadges.get())).toBeNull();
    manageBadges.set({ waiting: 0 });
    expect(pageBadge('community', manageBadges.get())).toBeNull();
    manageBadges.set({ shown: false });
  });

  it.each([
    [390, 1],
    [780, 1],
    [195, 0.5],
    [0, 1],
  ])('a %d px column scales the 390 px store frame by %d', async (width, scale) => {
    const { storeFrameScale } = await import('./StorePreview');
    expect(storeFrameScale(width)).toBe(scale);
  });
});

describe("the studio's Play", () => {
  it.each<[string, Record<string, unknown>, boolean, boolean, PlayChoice]>([
    [
      'a public game with a slug',
      { is_public: true, slug: 'moon-miner' },
      false,
      true,
      { kind: 'navigate', path: '/game/moon-miner/play' },
    ],
    [
      'a game not public, by its public id',
      { is_public: false, slug: 'moon-miner', public_id: 'ab12' },
      false,
      true,
      { kind: 'navigate', path: '/play/ab12' },
    ],
    ['a game not public without a public id', { is_public: false, slug: 'moon-miner' }, false, true, { kind: 'navigate', path: '/play/7' }],
    ['unsaved code, with the player shell', { is_public: true, slug: 'moon-miner' }, true, true, { kind: 'overlay' }],
    ['unsaved code, without the player shell', { is_public: false }, true, false, { kind: 'tab', path: '/play/7' }],
  ])('%s', (_name, fields, unsaved, shell, expected) => {
    expect(playChoice({ id: 7, ...fields }, unsaved, shell)).toEqual(expected);
  });
});
