// Behaviour of the entry page's inline scripts, run from the real page source in a
// fresh jsdom window per case.
import { buildSettings, inlineScripts, loadPage, readRepoFile } from './entryPageHarness';

const SITE = `https://${buildSettings().VITE_KORVEL_SITE_DOMAINS.split(',')[0]}`;
const where = (win: any) => win.location.pathname + win.location.search + win.location.hash;

describe('page structure', () => {
  it('has nine classic inline scripts and one nonce-marked style element', () => {
    const html = readRepoFile('index.html');
    expect(inlineScripts(html)).toHaveLength(9);
    expect(html.match(/<style nonce="__KORVEL_STYLE_NONCE__">/g)).toHaveLength(1);
    // Style attributes would be refused under the served policy (style-src carries a nonce).
    expect(html).not.toMatch(/\sstyle="/);
  });

  it('keeps the loader inside root between the prerender markers', () => {
    const { doc } = loadPage({ url: `${SITE}/` });
    const root = doc.getElementById('root')!;
    expect(root.querySelector('#initial-loader #initial-loader-video')).not.toBeNull();
    expect(root.querySelector('#initial-loader-overlay')).not.toBeNull();
    expect(root.innerHTML).toMatch(/^<!-- korvel-prerender:start -->[\s\S]*<!-- korvel-prerender:end -->$/);
  });
});

describe('1. token scrub', () => {
  it.each([
    ['/ru/oauth-callback?token=abc&x=1#f', '/ru/oauth-callback?x=1#f', 'abc'],
    ['/oauth-callback/?token=t1', '/oauth-callback/', 't1'],
    ['/pt-BR/oauth-callback?a=1&token=z', '/pt-BR/oauth-callback?a=1', 'z'],
    ['/oauth-callback?token=', '/oauth-callback?token=', undefined],
    ['/oauth-callback?x=1', '/oauth-callback?x=1', undefined],
    ['/studio/oauth-callback?token=abc', '/studio/oauth-callback?token=abc', undefined],
  ])('%s', (path, after, token) => {
    const { win } = loadPage({ url: SITE + path });
    expect(where(win)).toBe(after);
    expect(win.__KORVEL_OAUTH_TOKEN).toBe(token);
    expect(win.sessionStorage.getItem('korvel_oauth_token')).toBe(token ?? null);
  });

  it('keeps the token in the global when storage is blocked', () => {
    const { win } = loadPage({ url: `${SITE}/oauth-callback?token=abc`, storageThrows: true });
    expect(win.__KORVEL_OAUTH_TOKEN).toBe('abc');
    expect(where(win)).toBe('/oauth-callback');
  });

  it('runs before any other script can read the address', () => {
    let seenBySecond = '';
    const { win } = loadPage({
      url: `${SITE}/oauth-callback?token=abc`,
      before: (w) => {
        // The theme script reads storage first; record the address it would see.
        const real = w.localStorage.getItem.bind(w.localStorage);
        w.localStorage.getItem = (k: string) => {
          if (!seenBySecond) seenBySecond = w.location.search;
          return real(k);
        };
      },
    });
    expect(seenBySecond).toBe('');
    expect(win.location.search).toBe('');
  });
});

describe('2. theme pre-paint', () => {
  it.each([
    [{ drevik_theme: 'light' }, false, 'light'],
    [{ drevik_theme: 'dark' }, true, 'dark'],
    [{}, true, 'light'],
    [{}, false, 'dark'],
    [{ drevik_theme: 'blue' }, true, 'light'],
  ])('saved %j, system prefers light %s -> %s', (local, prefersLight, theme) => {
    const { doc } = loadPage({ url: `${SITE}/`, local, prefersLight });
    expect(doc.documentElement.classList.contains(theme)).toBe(true);
    expect(doc.documentElement.classList.contains(theme === 'light' ? 'dark' : 'light')).toBe(false);
  });

  it('blocked storage gives the dark theme', () => {
    const { doc } = loadPage({ url: `${SITE}/`, storageThrows: true, prefersLight: true });
    expect(doc.documentElement.classList.contains('dark')).toBe(true);
  });
});

describe('3. signed-in boot', () => {
  const signedIn = { auth_token: 'key' };
  it.each([
    ['/', '/home', true, true],
    ['/ja/', '/ja/home', true, true],
    ['/en', '/home', true, true],
    ['/ru?x=1#h', '/ru/home?x=1#h', true, true],
    ['/play/tag/rpg', '/play/tag/rpg', true, false],
    ['/play', '/play', true, false],
    ['/ko/game/space-race', '/ko/game/space-race', true, false],
    ['/u/someone', '/u/someone', true, false],
    ['/studio/42', '/studio/42', false, false],
    ['/play/42', '/play/42', false, false],
  ])('%s -> %s (hidden %s, redirect mark %s)', (path, after, hidden, mark) => {
    const { win, doc, timers } = loadPage({ url: SITE + path, local: signedIn });
    expect(where(win)).toBe(after);
    expect(doc.documentElement.hasAttribute('data-signed-in-boot')).toBe(hidden);
    expect(win.sessionStorage.getItem('korvel_root_redirect')).toBe(mark ? '1' : null);
    if (hidden) {
      const reveal = timers.find((t) => t.ms === 6000)!;
      reveal.fn();
      expect(doc.documentElement.hasAttribute('data-signed-in-boot')).toBe(false);
    }
  });

  it.each([
    ['inside the desktop program', { desktop: true, local: signedIn }],
    ['without a saved sign-in', { local: {} }],
    ["on a game's own address", { local: signedIn, htmlAttributes: 'data-vanity-boot=""' }],
    ['for the prerenderer', { local: signedIn, url: `${SITE}/?__prerender=1` }],
    ['with blocked storage', { storageThrows: true }],
  ])('does nothing %s', (_name, extra: any) => {
    const { win, doc } = loadPage({ url: `${SITE}/`, ...extra });
    expect(win.location.pathname).toBe('/');
    expect(doc.documentElement.hasAttribute('data-signed-in-boot')).toBe(false);
  });
});

describe('4. analytics gate', () => {
  const staging = buildSettings().VITE_KORVEL_STAGING_HOSTS.split(',')[0];
  it.each([
    ['the site in a browser', {}, false],
    ['the desktop program', { desktop: true }, true],
    ['the staff area', { url: `${SITE}/en/hq/users` }, true],
    ['the mobile application', { userAgent: 'Mozilla/5.0 KorvelApp/3.1' }, true],
    ['a local host', { url: 'http://127.0.0.1:5173/' }, true],
    ['a staging subdomain', { url: `https://pr-12.${staging}/` }, true],
    ['window flag', { before: (w: any) => (w.ANALYTICS_DISABLED = ' Yes ') }, true],
    ['storage flag', { local: { ANALYTICS_DISABLED: '1' } }, true],
    ['storage flag off', { local: { ANALYTICS_DISABLED: 'no' } }, false],
  ])('%s -> off %s', (_name, extra: any, off) => {
    const { win } = loadPage({ url: `${SITE}/`, ...extra });
    expect(win.__KORVEL_ANALYTICS_OFF).toBe(off);
  });

  it('sets the mode globals', () => {
    const { win } = loadPage({ url: `${SITE}/ja/app-host/77`, userAgent: 'KorvelApp/2 (iOS)' });
    expect(win.__KORVEL_IN_APP).toBe(true);
    expect(win.__KORVEL_IN_APP_HOST).toBe(true);
    expect(win.__KORVEL_IS_HQ_PATH).toBe(false);
    expect(win.__KORVEL_DESKTOP__).toBe(false);
  });
});

describe('5. pixel gate', () => {
  it.each([
    ['America/New_York on the site', {}, false],
    ['Europe/Berlin', { timeZone: 'Europe/Berlin' }, true],
    ['GB', { timeZone: 'GB' }, true],
    ['Atlantic/Canary', { timeZone: 'Atlantic/Canary' }, true],
    ['another host', { url: 'https://example.org/' }, true],
    ['analytics off', { desktop: true }, true],
  ])('%s -> off %s', (_name, extra: any, off) => {
    const { win } = loadPage({ url: `${SITE}/`, ...extra });
    expect(win.__KORVEL_PIXEL_OFF).toBe(off);
  });
});

describe('6. desktop marker and no-op substitutes', () => {
  it('marks the desktop program and installs substitutes that never throw', async () => {
    const { win, doc } = loadPage({ url: 'https://localhost/index.html', desktop: true });
    expect(doc.documentElement.classList.contains('korvel-desktop')).toBe(true);
    expect(win.__KORVEL_ANALYTICS_OFF).toBe(true);
    const mp = win.mixpanel;
    expect(() => mp.people.set({ a: 1 })).not.toThrow();
    expect(() => mp.get_group('x').set('k', 'v')).not.toThrow();
    await expect(Promise.resolve().then(async () => await mp.track('e'))).resolves.toBeDefined();
    expect(mp.then).toBeUndefined();
    expect(mp.get_distinct_id()).toBeUndefined();
    expect(mp.get_property('x')).toBeUndefined();
    expect(mp.get_config()).toBeUndefined();
    expect(String(mp)).toBe('[mixpanel-stub]');
    expect(`${mp.people}`).toBe('[mixpanel-stub]');
    expect(Array.from(win.dataLayer)).toEqual([]);
    expect(win.fbq('track', 'x')).toBeUndefined();
    expect(Array.from(win.fbq.queue)).toEqual([]);
    expect(doc.querySelectorAll('script[src^="http"]')).toHaveLength(0);
  });

  it('keeps an existing data layer', () => {
    const { win } = loadPage({ url: `${SITE}/`, desktop: true, before: (w) => (w.dataLayer = [{ a: 1 }]) });
    expect(win.dataLayer).toHaveLength(1);
  });

  it('installs nothing while analytics are on', () => {
    const { doc } = loadPage({ url: `${SITE}/` });
    expect(doc.documentElement.classList.contains('korvel-desktop')).toBe(false);
  });
});

describe('7. analytics snippet and attribution', () => {
  it('loads the service and registers attribution when analytics are on', () => {
    const env = buildSettings();
    const { win, doc } = loadPage({ url: `${SITE}/play?utm_source=news&ref=null&gclid=&fbclid=abc` });
    const lib = doc.querySelector(`script[src="${env.VITE_KORVEL_ANALYTICS_LIB_URL}"]`);
    expect(lib).not.toBeNull();
    const calls = win.mixpanel._queue.map((c: unknown[]) => Array.from(c));
    expect(calls[0]).toEqual(['init', env.VITE_KORVEL_ANALYTICS_TOKEN, { autocapture: true, track_pageview: false }]);
    const register = calls.find((c: unknown[]) => c[0] === 'register')[1];
    expect(register).toMatchObject({ platform: 'web', page_hostname: new URL(SITE).hostname, utm_source: 'news', fbclid: 'abc' });
    expect(register).not.toHaveProperty('ref');
    expect(register).not.toHaveProperty('gclid');
    const once = calls.find((c: unknown[]) => c[0] === 'register_once')[1];
    expect(once).toMatchObject({ first_path: '/play', first_touch_utm_source: 'news' });
    expect(calls.map((c: unknown[]) => c[0]).slice(-1)).toEqual(['track_pageview']);
  });

  it('requests nothing inside the desktop program', () => {
    const { doc } = loadPage({ url: `${SITE}/`, desktop: true });
    expect(doc.querySelectorAll('script[src]').length).toBe(1); // only the entry module
  });
});

describe('8. loader theme', () => {
  it.each([
    ['light', '/loading/korvel-loading-128-white', 'rgb(255, 255, 255)', 'none'],
    ['dark', '/loading/korvel-loading-128-black', '', ''],
  ])('%s theme', (theme, clip, background, overlayDisplay) => {
    const { doc } = loadPage({ url: `${SITE}/`, local: { drevik_theme: theme } });
    const video = doc.getElementById('initial-loader-video')!;
    expect(video.getAttribute('src')).toBe(`${clip}.mp4`);
    expect(video.getAttribute('poster')).toBe(`${clip}.png`);
    expect(doc.getElementById('initial-loader')!.style.background).toBe(background);
    expect(doc.getElementById('initial-loader-overlay')!.style.display).toBe(overlayDisplay);
  });

  it('plays the clip through a blob URL inside the desktop program', async () => {
    const fetched: string[] = [];
    const { doc } = loadPage({
      url: `${SITE}/`,
      desktop: true,
      before: (w) => {
        w.fetch = (u: string) => {
          fetched.push(u);
          return Promise.resolve({ ok: true, blob: () => Promise.resolve({}) });
        };
        w.URL.createObjectURL = () => 'blob:clip';
      },
    });
    await new Promise((r) => setTimeout(r, 0));
    expect(fetched).toEqual(['/loading/korvel-loading-128-black.mp4']);
    expect((doc.getElementById('initial-loader-video') as HTMLVideoElement).src).toBe('blob:clip');
  });
});

describe('9. pixel starter', () => {
  it('refuses while the pixel is off', () => {
    const { win } = loadPage({ url: `${SITE}/`, desktop: true });
    expect(win.__korvelStartPixel(() => {})).toBe(false);
    expect(win.__korvelPixelStarted).toBe(false);
  });

  it('starts once when idle, loads the script and runs the waiting callbacks', () => {
    const env = buildSettings();
    const { win, doc, idle } = loadPage({ url: `${SITE}/` });
    win.__korvelPixelUser = { em: 'hash' };
    const ran: string[] = [];
    expect(win.__korvelStartPixel(() => ran.push('a'))).toBe(true);
    expect(win.__korvelStartPixel(() => ran.push('b'))).toBe(true);
    expect(win.fbq.version).toBe('2.0');
    expect(idle).toHaveLength(1);
    expect(idle[0].timeout).toBe(4000);
    idle[0].fn();
    expect(win.__korvelPixelInitUser).toEqual({ em: 'hash' });
    const s = doc.querySelector(`script[src="${env.VITE_KORVEL_PIXEL_LIB_URL}"]`) as HTMLScriptElement;
    expect(s).not.toBeNull();
    expect(ran).toEqual([]);
    s.onload!(new win.Event('load'));
    expect(ran).toEqual(['a', 'b']);
    win.__korvelStartPixel(() => ran.push('c'));
    expect(ran).toEqual(['a', 'b', 'c']);
    const queued = win.fbq.queue.map((a: ArrayLike<unknown>) => Array.from(a));
    expect(queued).toContainEqual(['set', 'autoConfig', false, env.VITE_KORVEL_PIXEL_ID]);
    expect(queued).toContainEqual(['init', env.VITE_KORVEL_PIXEL_ID, { em: 'hash' }]);
  });

  it('waits 3000 ms where idle callbacks are missing', () => {
    const { win, timers } = loadPage({ url: `${SITE}/`, before: (w) => (w.requestIdleCallback = undefined) });
    win.__korvelStartPixel();
    expect(timers.map((t) => t.ms)).toContain(3000);
  });
});
