// The main road in a real browser against the fixture API: registration, sign-in,
// a refused key, a stale page module, an unknown address and a forged sign-in link.
import assert from 'node:assert/strict';
import { SEED_KEY } from './fixture-server/fixture.mjs';
import { waitPath } from './harness/waits.mjs';

const withStorage = (local = {}, session = {}) => ({
  fn: ([l, s]) => {
    // Only on the first document of the context: later reloads keep what the page did.
    if (window.sessionStorage.getItem('__seeded') === '1') return;
    window.sessionStorage.setItem('__seeded', '1');
    for (const [k, v] of l) window.localStorage.setItem(k, v);
    for (const [k, v] of s) window.sessionStorage.setItem(k, v);
  },
  arg: [Object.entries(local), Object.entries(session)],
});

const path = (page) => new URL(page.url()).pathname + new URL(page.url()).search;

export default function mainRoad(t) {
  t.test('register, check e-mail, follow the verification link into onboarding', async (h) => {
    const { page } = await h.open('/register');
    await page.getByRole('heading', { name: 'Welcome to Korvel' }).waitFor();
    await page.getByPlaceholder('Enter your email here').fill('lin@example.test');
    await page.getByRole('button', { name: 'Continue', exact: true }).click();
    await page.getByPlaceholder('Choose a username').pressSequentially('Lin-Q 7');
    assert.equal(await page.getByPlaceholder('Choose a username').inputValue(), 'linq7');
    await page.getByPlaceholder('Create a password (min 8 chars)').fill('long enough');
    await page.getByPlaceholder('Confirm your password').fill('long enougj');
    await page.getByRole('button', { name: 'Create Account' }).click();
    await page.getByRole('alert').filter({ hasText: 'Passwords do not match' }).waitFor();
    await page.getByPlaceholder('Confirm your password').fill('long enough');
    await page.getByRole('button', { name: 'Create Account' }).click();
    await waitPath(page, '/check-email');
    await page.getByRole('heading', { name: 'Check your email' }).waitFor();
    await h.screenshot(page, 'main-road-check-email');
    const [sent] = h.fixture.model.registrations;
    assert.equal(sent.username, 'linq7');
    assert.equal(sent.email, 'lin@example.test');
    assert.equal(await page.evaluate(() => localStorage.getItem('auth_token')), null);

    const [verification] = [...h.fixture.model.verifications.keys()];
    await page.goto(`${h.site.origin}/verify-email/${verification}`);
    await page.getByRole('heading', { name: 'Email Verified!' }).waitFor();
    await waitPath(page, '/onboarding');
    await page.locator('[data-page="OnboardingPage"]').waitFor();
    assert.match(await page.evaluate(() => localStorage.getItem('auth_token')), /^[0-9a-f]{40}$/);
  });

  t.test('sign in with the password goes to the signed-in home', async (h) => {
    const { page } = await h.open('/login');
    await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
    assert.equal(await page.title(), 'Log In | Korvel');
    await page.getByPlaceholder('Enter username or email').fill('ada');
    await page.getByRole('button', { name: 'Continue', exact: true }).click();
    await page.getByLabel('Password').fill('wrong');
    await page.getByRole('button', { name: 'Sign In' }).click();
    await page.getByRole('alert').filter({ hasText: 'Unable to log in with provided credentials.' }).waitFor();
    await page.getByLabel('Password').fill('correct horse');
    await page.getByRole('button', { name: 'Sign In' }).click();
    await waitPath(page, '/home');
    assert.equal(await page.getByTestId('signed-in-as').textContent(), 'ada');
    assert.equal(await page.evaluate(() => localStorage.getItem('korvel_last_auth_method')), 'email');
    await h.screenshot(page, 'main-road-home');
  });

  t.test('a key the server refuses ends the session', async (h) => {
    // At start: the stored key is refused and removed, and the guard sends to sign-in.
    h.fixture.model.keys.set('revoked-key', 1);
    h.fixture.model.keys.delete('revoked-key');
    const first = await h.open('/home', { init: withStorage({ auth_token: 'revoked-key' }) });
    await waitPath(first.page, '/login');
    assert.equal(await first.page.evaluate(() => localStorage.getItem('auth_token')), null);

    // While signed in (desktop program, refreshed on focus): the session ends.
    const fakeBridge = () => {
      window.__KORVEL_INTERNALS__ = {
        invoke: () => Promise.reject('unknown command'),
        listen: () => Promise.resolve(() => {}),
      };
    };
    const { page, context } = await h.open(null, { init: withStorage({ auth_token: SEED_KEY }) });
    await context.addInitScript(fakeBridge);
    await page.goto(`${h.site.origin}/home`);
    await page.getByTestId('signed-in-as').waitFor();
    h.fixture.model.keys.delete(SEED_KEY);
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await waitPath(page, '/login');
    assert.equal(await page.evaluate(() => localStorage.getItem('auth_token')), null);
  });

  // The page module of the route, and the application module the entry loads beside the
  // boot preload (without it there is no React to show the message).
  for (const [what, pattern] of [
    ['a page module', /\/assets\/LoginPage-[^/]*\.js$/],
    ['the application module', /\/assets\/AppRoot-[^/]*\.js$/],
  ]) {
    t.test(`${what} that fails to load reloads once, then shows the error text`, async (h) => {
      const { page, context } = await h.open(null);
      const failed = [];
      await context.route(pattern, (route) => {
        failed.push(route.request().url());
        return route.abort();
      });
      const navigations = [];
      page.on('framenavigated', (frame) => {
        if (frame === page.mainFrame()) navigations.push(frame.url());
      });
      await page.goto(`${h.site.origin}/login?x=1`);
      await page.getByText("Couldn't finish loading this page — a new version was just released.").waitFor({ timeout: 30_000 });
      const reloads = navigations.filter((u) => u.includes('__cb='));
      assert.equal(reloads.length, 1, navigations.join('\n'));
      assert.equal(path(page), '/login?x=1');
      assert.match(await page.evaluate(() => sessionStorage.getItem('chunkReloadAt')), /^\d+$/);
      assert.ok(failed.length >= 2);
      // The message is on top: the first-paint loader is gone and the root is shown.
      assert.deepEqual(
        await page.evaluate(() => [
          !!document.getElementById('initial-loader'),
          document.documentElement.hasAttribute('data-signed-in-boot'),
        ]),
        [false, false],
      );
      await page.getByRole('button', { name: 'Reload' }).waitFor();
      await h.screenshot(page, `main-road-chunk-error-${failed[0].includes('AppRoot') ? 'app' : 'page'}`);
    });
  }

  t.test('an unknown address shows the not-found page', async (h) => {
    for (const address of ['/no/such/page', '/xx/home']) {
      const { page } = await h.open(address);
      await page.getByRole('heading', { name: 'Page not found' }).waitFor();
      assert.equal(await page.title(), 'Page Not Found | Korvel');
      assert.equal(await page.getByRole('link', { name: 'Go home' }).getAttribute('href'), '/');
      assert.equal(path(page), address);
    }
  });

  t.test('a language in the address marks the document, is remembered and gives the head links', async (h) => {
    const head = (page) =>
      page.evaluate(() => ({
        lang: document.documentElement.lang,
        stored: localStorage.getItem('drevik_language'),
        links: [...document.querySelectorAll('link[rel="canonical"], link[rel="alternate"]')].map((l) =>
          [l.rel, l.hreflang, l.getAttribute('href').replace(location.origin, '')].filter(Boolean).join(' '),
        ),
      }));
    const { page } = await h.open('/ru/help');
    await page.getByRole('heading', { name: 'Руководство', exact: true }).waitFor();
    // The entry page's own canonical (a placeholder for the web server) is gone.
    assert.deepEqual(await head(page), {
      lang: 'ru',
      stored: 'ru',
      links: [
        'canonical /ru/help',
        ...['en /help', 'ru /ru/help', 'zh /zh/help', 'ja /ja/help', 'ko /ko/help', 'pt-BR /pt-BR/help', 'x-default /help'].map(
          (a) => `alternate ${a}`,
        ),
      ],
    });
    await page.goto(`${h.site.origin}/ja/register`);
    await page.getByRole('heading', { name: 'Korvel へようこそ' }).waitFor();
    assert.deepEqual(await head(page), { lang: 'ja', stored: 'ja', links: ['canonical /register'] });
  });

  t.test('a forged sign-in link does not sign in; a sign-in this browser started does', async (h) => {
    const key = h.fixture.model.issueKey(1);
    const { page } = await h.open(`/oauth-callback?token=${key}`);
    await page.getByRole('heading', { name: 'Login Failed' }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('auth_token')), null);
    assert.equal(await page.evaluate(() => sessionStorage.getItem('korvel_oauth_token')), null);
    assert.ok(!page.url().includes(key), 'the key left the address');
    assert.equal(h.fixture.requests({ path: '/api/users/me/' }).length, 0);

    const started = await h.open(null, {
      init: { fn: () => localStorage.setItem('korvel_oauth_pending', JSON.stringify({ at: Date.now() })), arg: null },
    });
    await started.page.goto(`${h.site.origin}/oauth-callback?token=${key}`);
    await waitPath(started.page, '/home');
    assert.equal(await started.page.evaluate(() => localStorage.getItem('auth_token')), key);
    assert.equal(await started.page.evaluate(() => localStorage.getItem('korvel_oauth_pending')), null);
  });

  t.test('events reach the collector in batches with the page views', async (h) => {
    const { page } = await h.open('/login');
    await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
    await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    const deadline = Date.now() + 15_000;
    while (h.fixture.model.eventBatches.length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
    const batch = JSON.parse(h.fixture.model.eventBatches[0].body);
    assert.match(batch.anonymous_id, /^[0-9a-f-]{36}$/);
    assert.equal(batch.device.browser, 'Chrome');
    const view = batch.events.find((e) => e.type === 'web.page.viewed@1');
    assert.equal(view.props.page, 'Login');
    assert.equal(view.surface, 'desktop');
  });
}
