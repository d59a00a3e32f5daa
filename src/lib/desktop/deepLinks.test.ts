import { describe, expect, it, vi } from 'vitest';
import { createSafeStorage } from '../storage';
import { MemoryStorage } from '../../test/memoryStorage';
import { createDeepLinkRouter, type DeepLinkDeps } from '../../app/deepLinkRouter';
import { DeepLinkGate, HandledList, parseDeepLink, signInErrorKey, DEEP_LINK_TEXTS } from './deepLinks';
import { linkOpensStartPage, noteStartAddress, pageStartAddress, takeLaunchPage } from './launchPage';

describe('parsing links of the app scheme', () => {
  it.each([
    ['KORVEL://Studio/42?tab=files', 'studio', '42', 'tab=files'],
    ['korvel://open?path=%2Fstudio%2F42', 'open', '', 'path=%2Fstudio%2F42'],
    ['korvel-staging://auth/?code=X', 'auth', '', 'code=X'],
    ['korvel:///studio//9/a/', 'studio', '9/a', ''],
    ['korvel://', '', '', ''],
  ])('%s', (url, head, rest, query) => {
    const link = parseDeepLink(url)!;
    expect([link.head, link.rest, link.query]).toEqual([head, rest, query]);
  });

  it.each([['https://korvel.ai/studio/1'], ['korvel:studio'], ['other://x'], [42], [null]])('ignores %s', (url) => {
    expect(parseDeepLink(url)).toBeNull();
  });
});

function harness(over: Partial<DeepLinkDeps> = {}) {
  const seen: string[] = [];
  const memory = new MemoryStorage();
  const storage = createSafeStorage(() => memory);
  const deps: DeepLinkDeps = {
    navigate: (to) => seen.push(`nav ${to}`),
    navigateExact: (to) => seen.push(`exact ${to}`),
    currentPathname: () => '/ru/home',
    startAddress: () => null,
    exchange: vi.fn(async () => ({ key: 'KEY', new: false, provider: 'google' })),
    storeKey: (key) => seen.push(`key ${key}`),
    refreshUser: async () => {},
    fetchUser: async () => ({ id: 1, username: 'a', has_seen_welcome: true }) as never,
    takeSignInPending: () => true,
    takeReturnPath: () => null,
    track: (event) => seen.push(`track ${event}`),
    toast: (text, kind) => seen.push(`${kind} ${text}`),
    text: (key) => DEEP_LINK_TEXTS[key],
    log: { info: () => {}, warn: () => {}, error: () => {} },
    ...over,
  };
  let now = 0;
  const route = createDeepLinkRouter(deps, new DeepLinkGate(new HandledList(storage)), () => now);
  return { seen, deps, route, storage, at: (t: number) => (now = t) };
}

describe('acceptance: repeats and the handled list', () => {
  it('a live link twice within 1.5 s navigates once, again after 2 s', async () => {
    const h = harness();
    await h.route('korvel://studio/9', 'live');
    h.at(1499);
    await h.route('korvel://studio/9', 'live');
    h.at(3500);
    await h.route('korvel://studio/9', 'live');
    expect(h.seen).toEqual(['nav /studio/9', 'nav /studio/9']);
  });

  it('a launch link is handled once per session, even by a new router after a reload', async () => {
    const h = harness();
    await h.route('korvel://open?path=%2Fstudio%2F42', 'cold');
    const again = createDeepLinkRouter(h.deps, new DeepLinkGate(new HandledList(h.storage)), () => 99999);
    await again('korvel://open?path=%2Fstudio%2F42', 'cold');
    expect(h.seen).toEqual(['track Desktop Deep Link Opened', 'exact /ru/studio/42']);
  });

  it('a sign-in code delivered live twice, 10 s apart, is exchanged once', async () => {
    const h = harness();
    await h.route('korvel://auth?code=X&provider=google', 'live');
    h.at(10000);
    await h.route('korvel://auth?code=X&provider=google', 'live');
    expect(h.deps.exchange).toHaveBeenCalledTimes(1);
  });

  it('an unreadable or mixed handled list counts as what it holds of texts, and keeps the last 20', () => {
    const raw = new MemoryStorage();
    raw.setItem('korvel.deepLinks.handled', JSON.stringify(['korvel://a', 7, null]));
    const list = new HandledList(createSafeStorage(() => raw));
    expect(list.has('korvel://a')).toBe(true);
    for (let i = 0; i < 25; i++) list.add(`korvel://x/${i}`);
    const kept = JSON.parse(raw.getItem('korvel.deepLinks.handled')!);
    expect(kept).toHaveLength(20);
    expect(kept[19]).toBe('korvel://x/24');
    raw.setItem('korvel.deepLinks.handled', '{not json');
    expect(new HandledList(createSafeStorage(() => raw)).has('korvel://a')).toBe(false);
  });
});

describe('handling by head', () => {
  it.each([
    ['KORVEL://Studio/42?tab=files', ['nav /studio/42?tab=files']],
    ['korvel://open?path=%2Fru%2Fplay%2F7', ['track Desktop Deep Link Opened', 'exact /ru/play/7']],
    ['korvel://open?path=//x', []],
    ['korvel://open?path=/a%5Cb', []],
    ['korvel://open', []],
    ['korvel://', []],
    ['korvel://auth?error=access_denied', ['track Desktop OAuth Returned Error', 'plain Sign-in was cancelled.', 'nav /login']],
    ['korvel://auth?error=apple_no_email', ['track Desktop OAuth Returned Error', 'nav /login?error=apple_no_email']],
    [
      'korvel://auth?error=expired',
      ['track Desktop OAuth Returned Error', `error ${DEEP_LINK_TEXTS['deepLink.error.expired']}`, 'nav /login'],
    ],
    [
      'korvel://auth?provider=google',
      ['track Desktop OAuth Returned Error', "error Sign-in didn't finish. Please try again.", 'nav /login'],
    ],
  ])('%s', async (url, expected) => {
    const h = harness();
    await h.route(url, 'live');
    expect(h.seen).toEqual(expected);
  });

  it.each([
    ['apple_cancelled', 'deepLink.error.cancelled'],
    ['user_cancelled', 'deepLink.error.cancelled'],
    ['apple_expired', 'deepLink.error.expired'],
    ['apple_failed', 'deepLink.error.providerFailed'],
    ['apple_conflict', 'deepLink.error.conflict'],
    ['account_inactive', 'deepLink.error.accountInactive'],
    ['discord_email_unverified', 'deepLink.error.discordEmailUnverified'],
    ['account_email_unverified', 'deepLink.error.accountEmailUnverified'],
    ['toString', 'deepLink.handoffFailed'],
    [null, 'deepLink.handoffFailed'],
  ])('error %s reads %s', (error, key) => {
    expect(signInErrorKey(error)).toBe(key);
  });
});

describe('the sign-in hand-off', () => {
  it.each([
    ['a new account goes to onboarding even when the user request fails', { new: true }, null, false, '/onboarding'],
    ['an existing account that has not seen the welcome page', { new: false }, false, false, '/onboarding'],
    ['an existing account goes home', { new: false }, true, false, '/home'],
    ['a failed user request counts as no user', { new: false }, 'fail', false, '/home'],
    ['a pending return path wins', { new: true }, true, true, '/studio/5'],
  ])('%s', async (_name, answer, seenWelcome, withReturn, target) => {
    const h = harness({
      exchange: async () => ({ key: 'K', provider: 'apple', ...answer }),
      fetchUser: async () => {
        if (seenWelcome === 'fail' || seenWelcome === null) throw new Error('500');
        return { id: 1, has_seen_welcome: seenWelcome } as never;
      },
      takeReturnPath: () => (withReturn ? '/studio/5' : null),
    });
    await h.route('korvel://auth?code=C&provider=apple', 'live');
    expect(h.seen).toEqual(['key K', 'track Desktop OAuth Completed', `nav ${target}`]);
  });

  it('a code without a sign-in started in this run is ignored', async () => {
    const h = harness({ takeSignInPending: () => false });
    await h.route('korvel://auth?code=C', 'live');
    expect(h.deps.exchange).not.toHaveBeenCalled();
    expect(h.seen).toEqual([]);
  });

  it('a failed exchange toasts and goes to the sign-in page', async () => {
    const h = harness({ exchange: async () => Promise.reject(new Error('400')) });
    await h.route('korvel://auth?code=C', 'live');
    expect(h.seen).toEqual([
      'track Desktop OAuth Handoff Failed',
      "error Sign-in didn't finish. Please try again.",
      'nav /login?handoff=failed',
    ]);
  });
});

describe('the launch page taken at boot', () => {
  const quiet = { info: () => {} };
  it.each([
    ['/index.html', ['KORVEL://Studio/42?tab=files'], '/studio/42?tab=files'],
    ['/', ['korvel://studio/7', 'korvel://play/9'], '/studio/7'],
    ['/index.html', ['korvel://auth?code=X', 'korvel://studio/7'], null],
    ['/index.html', ['korvel://open?path=%2Fstudio%2F7'], null],
    ['/index.html', ['korvel://'], null],
    ['/index.html', null, null],
    ['/index.html', [42], null],
  ])('at %s with %j starts at %s', async (pathname, links, expected) => {
    const h = harness();
    const gate = new DeepLinkGate(new HandledList(h.storage));
    expect(await takeLaunchPage({ pathname, current: async () => links, gate, log: quiet })).toBe(expected);
  });

  it('the taken link is not opened again by the router; the links after it are', async () => {
    const h = harness();
    const links = ['korvel://studio/7', 'korvel://play/9'];
    await takeLaunchPage({
      pathname: '/index.html',
      current: async () => links,
      gate: new DeepLinkGate(new HandledList(h.storage)),
      log: quiet,
    });
    for (const url of links) await h.route(url, 'cold');
    expect(h.seen).toEqual(['nav /play/9']);
  });

  it('a reload (the page away from its entry, or the link already handled) and a failed ask change nothing', async () => {
    const h = harness();
    const gate = () => new DeepLinkGate(new HandledList(h.storage));
    const current = vi.fn(async () => ['korvel://studio/7']);
    expect(await takeLaunchPage({ pathname: '/ru/home', current, gate: gate(), log: quiet })).toBeNull();
    expect(current).not.toHaveBeenCalled();
    expect(await takeLaunchPage({ pathname: '/', current, gate: gate(), log: quiet })).toBe('/studio/7');
    expect(await takeLaunchPage({ pathname: '/', current, gate: gate(), log: quiet })).toBeNull();
    const failing = async () => Promise.reject(new Error('no bridge'));
    expect(await takeLaunchPage({ pathname: '/', current: failing, gate: gate(), log: quiet })).toBeNull();
  });
});

describe('the window opened at the launch page', () => {
  it.each([
    // [address loaded, delivery, link, what the router does]
    ['/studio/7', 'cold', 'korvel://studio/7', []],
    ['/studio/7', 'cold', 'KORVEL://Studio//7/', []],
    ['/ru/studio/7', 'cold', 'korvel://studio/7', []],
    ['/studio/7', 'cold', 'korvel://studio/8', ['nav /studio/8']],
    ['/studio/7?tab=code', 'cold', 'korvel://studio/7', ['nav /studio/7']],
    ['/index.html', 'cold', 'korvel://studio/7', ['nav /studio/7']],
    [null, 'cold', 'korvel://studio/7', ['nav /studio/7']],
    // A later launch's link is followed as before, even to the same page.
    ['/studio/7', 'live', 'korvel://studio/7', ['nav /studio/7']],
  ] as const)('loaded at %s, a %s %s navigates %j', async (start, kind, url, expected) => {
    const h = harness({ startAddress: () => start });
    await h.route(url, kind);
    expect(h.seen).toEqual(expected);
  });

  it('the link counts as handled once: the links after it route, and a reload of the page repeats nothing', async () => {
    const h = harness({ startAddress: () => '/studio/7' });
    for (const url of ['korvel://studio/7', 'korvel://play/9']) await h.route(url, 'cold');
    expect(h.seen).toEqual(['nav /play/9']);
    const info = vi.fn();
    const again = createDeepLinkRouter(
      { ...h.deps, startAddress: () => '/home', log: { ...h.deps.log, info } },
      new DeepLinkGate(new HandledList(h.storage)),
    );
    for (const url of ['korvel://studio/7', 'korvel://play/9']) await again(url, 'cold');
    expect(h.seen).toEqual(['nav /play/9']);
    expect(info).not.toHaveBeenCalled();
  });

  it('the start address is the path and query the document was loaded at; open and sign-in links never match it', () => {
    noteStartAddress({ pathname: '/studio/7', search: '?x=1' });
    expect(pageStartAddress()).toBe('/studio/7?x=1');
    expect(linkOpensStartPage(parseDeepLink('korvel://studio/7?x=1')!, pageStartAddress())).toBe(true);
    expect(linkOpensStartPage(parseDeepLink('korvel://open?path=%2Fstudio%2F7')!, '/studio/7')).toBe(false);
    expect(linkOpensStartPage(parseDeepLink('korvel://auth?code=X')!, '/auth?code=X')).toBe(false);
  });
});
