// The entry page as the desktop program serves it: the bundle packed into the asset
// table and answered by the native serving code, loaded in Chromium under the policy
// the program sends. Every inline script must run and no resource may be refused.
import assert from 'node:assert/strict';
import http from 'node:http';
import { guardedContext } from './harness/browser.mjs';
import { SEED_KEY } from './fixture-server/fixture.mjs';
import { ROOT } from './harness/harness.mjs';
import { localeTexts } from './harness/locales.mjs';
import { nativeToolsBuilt, startNativeAssetServer } from './harness/nativeAssets.mjs';

// Runs before any page script: records policy violations and which listeners the
// page's scripts install; `desktop` stands in for the shell's injected internals.
function watchPage({ desktop, storage }) {
  window.__violations = [];
  document.addEventListener('securitypolicyviolation', (e) =>
    window.__violations.push(`${e.violatedDirective} ${e.blockedURI} ${e.sample}`),
  );
  window.__messageListeners = 0;
  const add = window.addEventListener.bind(window);
  window.addEventListener = (type, ...rest) => {
    if (type === 'message') window.__messageListeners++;
    return add(type, ...rest);
  };
  if (desktop) window.__KORVEL_INTERNALS__ = {};
  for (const [k, v] of storage) window.localStorage.setItem(k, v);
}

async function openServed(h, server, pathname, { desktop = true, storage = {} } = {}) {
  const { context, violations: outside } = await guardedContext(h.browser, { colorScheme: 'dark' });
  h.current.push({ context, violations: outside, consoleLines: [] });
  await context.addInitScript(watchPage, { desktop, storage: Object.entries(storage) });
  const page = await context.newPage();
  const requested = [];
  page.on('request', (r) => requested.push(new URL(r.url()).pathname));
  if (pathname === null) return { page, context, requested };
  const response = await page.goto(server.origin + pathname, { waitUntil: 'load' });
  await page.waitForFunction(() => document.readyState === 'complete');
  await page.waitForTimeout(300); // let late loads (clip fetch, chunks) report their fate
  return { page, response, requested };
}

const violations = (page) => page.evaluate(() => window.__violations);

/**
 * The policy header of a served page. The entry page's policy names a hash for every
 * script the bundle may run and outgrows the 16 KB of headers Node's fetch accepts, so
 * this asks with a larger limit, as browsers have.
 * @param {string} url
 * @returns {Promise<string>}
 */
function policyOf(url) {
  return new Promise((resolve, reject) => {
    http
      .get(url, { maxHeaderSize: 1 << 20 }, (res) => {
        res.resume();
        resolve(String(res.headers['content-security-policy'] ?? ''));
      })
      .on('error', reject);
  });
}

export default function appScheme(t) {
  if (!nativeToolsBuilt(ROOT)) {
    if (process.env.CI) throw new Error('build/tools is missing: build the native program before the browser tests');
    console.log('skip app-scheme.browser.mjs: the native tools are not built (run make)');
    return;
  }
  const bundleDir = t.harness.bundleDir;
  let server;
  const withServer = (fn) => async (h) => {
    server ??= await startNativeAssetServer(ROOT, bundleDir);
    await fn(h, server);
  };

  t.test(
    'desktop: the entry page runs every inline script under the served policy',
    withServer(async (h, s) => {
      const { page, response, requested } = await openServed(h, s, '/studio/123?tab=files');
      const csp = response.headers()['content-security-policy'];
      assert.ok(csp, 'the entry page carries the policy header');
      assert.equal(response.headers()['content-type'], 'text/html');
      const pageHashes = (csp.match(/'sha256-/g) ?? []).length;
      assert.ok(pageHashes >= 9, `policy lists the inline-script hashes (${pageHashes})`);
      assert.match(csp, /style-src [^;]*'nonce-[0-9a-f]{32}'/);

      assert.deepEqual(await violations(page), []);
      const state = await page.evaluate(() => ({
        theme: ['light', 'dark'].filter((c) => document.documentElement.classList.contains(c)),
        desktopClass: document.documentElement.classList.contains('korvel-desktop'),
        desktop: window.__KORVEL_DESKTOP__,
        analyticsOff: window.__KORVEL_ANALYTICS_OFF,
        pixelOff: window.__KORVEL_PIXEL_OFF,
        mixpanel: String(window.mixpanel),
        startPixel: typeof window.__korvelStartPixel === 'function' && window.__korvelStartPixel(),
        styleNonced: document.querySelector('style[nonce]')?.nonce?.length,
        mounted: document.getElementById('root')?.childElementCount,
      }));
      assert.deepEqual(state, {
        theme: ['dark'],
        desktopClass: true,
        desktop: true,
        analyticsOff: true,
        pixelOff: true,
        mixpanel: '[mixpanel-stub]',
        startPixel: false,
        styleNonced: 32,
        mounted: state.mounted,
      });
      assert.ok(state.mounted > 0, 'the application mounted');
      assert.ok(requested.includes('/loading/korvel-loading-128-black.mp4'), 'the loader clip is fetched for a blob URL');
      const entry = await page.evaluate(() => fetch('/index.html').then((r) => r.text()));
      assert.equal(entry.match(/'data:image\/png;base64,[A-Za-z0-9+/=]+'/g)?.length, 2, 'both loader stills are in the page');
      assert.ok(
        requested.some((p) => /^\/assets\/index-.*\.js$/.test(p)),
        'the entry module loaded',
      );
      const faces = await page.evaluate(async () => (await document.fonts.load("16px 'SF Pro Web'", 'Korvel')).length);
      assert.ok(faces > 0, 'the interface font loads from the app');
      const typeOf = (p) => s.responses.find((r) => r.url === p)?.contentType;
      assert.equal(typeOf('/loading/korvel-loading-128-black.mp4'), 'video/mp4');
      assert.equal(typeOf('/fonts/sf-pro-latin.woff2'), 'font/woff2');
      assert.deepEqual(await violations(page), []);
      await h.screenshot(page, 'app-scheme-desktop');
    }),
  );

  t.test(
    'desktop: the policy is really enforced (control)',
    withServer(async (h, s) => {
      const { page } = await openServed(h, s, '/');
      const ran = await page.evaluate(() => {
        const el = document.createElement('script');
        el.textContent = 'window.__rogue = 1';
        document.head.appendChild(el);
        return window.__rogue === 1;
      });
      assert.equal(ran, false, 'an inline script without a listed hash does not run');
      const seen = await violations(page);
      assert.equal(seen.length, 1);
      assert.match(seen[0], /^script-src/);
    }),
  );

  t.test(
    'desktop: the token scrub runs first on the served page',
    withServer(async (h, s) => {
      // The callback page consumes (and, without a sign-in started here, discards) the
      // key, so what the scrub stored is recorded as it is written.
      const { page, context } = await openServed(h, s, null);
      await context.addInitScript(() => {
        window.__scrubbed = null;
        const set = Storage.prototype.setItem;
        Storage.prototype.setItem = function (k, v) {
          if (k === 'korvel_oauth_token') window.__scrubbed = v;
          return set.call(this, k, v);
        };
      });
      await page.goto(s.origin + '/ru/oauth-callback?token=abc&x=1#f', { waitUntil: 'load' });
      await page.getByRole('heading', { name: localeTexts('ru', 'auth')['oauth.loginFailed'] }).waitFor();
      const state = await page.evaluate(() => ({ stored: window.__scrubbed, address: location.search + location.hash }));
      assert.deepEqual(state, { stored: 'abc', address: '?x=1#f' });
      assert.deepEqual(await violations(page), []);
    }),
  );

  t.test(
    'browser mode: signed-in boot and no violations on a loopback host',
    withServer(async (h, s) => {
      // The signed-in guard clears the redirect flag once it renders, so the flag is
      // recorded as the entry page writes it.
      const { page, context } = await openServed(h, s, null, { desktop: false, storage: { auth_token: SEED_KEY, drevik_theme: 'light' } });
      await context.addInitScript(() => {
        window.__rootRedirect = null;
        const set = Storage.prototype.setItem;
        Storage.prototype.setItem = function (k, v) {
          if (k === 'korvel_root_redirect') window.__rootRedirect = v;
          return set.call(this, k, v);
        };
      });
      await page.goto(s.origin + '/ja/', { waitUntil: 'load' });
      await page.getByTestId('signed-in-as').waitFor();
      const state = await page.evaluate(() => ({
        path: window.location.pathname,
        redirect: window.__rootRedirect,
        analyticsOff: window.__KORVEL_ANALYTICS_OFF,
        light: document.documentElement.classList.contains('light'),
      }));
      assert.deepEqual(state, { path: '/ja/home', redirect: '1', analyticsOff: true, light: true });
      assert.deepEqual(await violations(page), []);
    }),
  );

  t.test(
    'the auth bridge page runs its own script under its own policy',
    withServer(async (h, s) => {
      const { page, response } = await openServed(h, s, '/auth-bridge.html', { desktop: false });
      assert.equal(await page.title(), 'Korvel');
      assert.equal(await page.evaluate(() => window.__messageListeners), 1);
      assert.deepEqual(await violations(page), []);
      const hashes = (policy) => new Set(policy.match(/'sha256-[^']+'/g));
      const bridge = hashes(response.headers()['content-security-policy']);
      const entry = hashes(await policyOf(`${s.origin}/index.html`));
      const onlyBridge = [...bridge].filter((x) => !entry.has(x));
      const onlyEntry = [...entry].filter((x) => !bridge.has(x));
      assert.equal(onlyBridge.length, 1, 'the bridge page adds its one inline-script hash');
      assert.equal(onlyEntry.length, 9, 'the entry page adds its nine');
    }),
  );
}
