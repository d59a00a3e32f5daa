// Sign-in around the main road in a real browser: the studio's sign-in dialog after the
// server ended the session, the connection overlay, and what a provider sign-in sends
// on its way in.
import assert from 'node:assert/strict';
import { SEED_KEY } from './fixture-server/fixture.mjs';
import { localeTexts, serveWithout } from './harness/locales.mjs';
import { assertAccessible } from './harness/axe.mjs';
import { waitPath } from './harness/waits.mjs';

/** Seeds storage and cookies on the first document of a context only. */
const seeded = (local = {}, session = {}, cookie = null) => ({
  fn: ([l, s, c]) => {
    if (window.sessionStorage.getItem('__seeded') === '1') return;
    window.sessionStorage.setItem('__seeded', '1');
    for (const [k, v] of l) window.localStorage.setItem(k, v);
    for (const [k, v] of s) window.sessionStorage.setItem(k, v);
    if (c) document.cookie = c;
  },
  arg: [Object.entries(local), Object.entries(session), cookie],
});

// The desktop program refreshes the user when its window gains focus; a fake bridge is
// enough to make the page take that road and find out that its key was refused.
const fakeDesktop = () => {
  window.__KORVEL_INTERNALS__ = {
    invoke: () => Promise.reject('unknown command'),
    listen: () => Promise.resolve(() => {}),
  };
};

export default function signIn(t) {
  t.test('the sign-in page passes the accessibility check', async (h) => {
    const { page } = await h.open('/login');
    await page.getByRole('button', { name: 'Continue with Google' }).waitFor();
    await assertAccessible(page, 'the sign-in page');
  });

  t.test('the studio keeps its page under the sign-in dialog and carries on after signing in again', async (h) => {
    const { page, context } = await h.open(null, { init: seeded({ auth_token: SEED_KEY }) });
    await context.addInitScript(fakeDesktop);
    await page.goto(`${h.site.origin}/studio/101`);
    const studio = page.getByTestId('studio-game-name').filter({ hasText: 'Moon Miner' });
    await studio.waitFor();
    await studio.evaluate((el) => (el.dataset.mark = 'same-node'));

    h.fixture.model.keys.delete(SEED_KEY);
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    const dialog = page.getByRole('dialog', { name: 'Sign in' });
    await dialog.getByText('You were signed out. Sign in again to pick up where you left off.').waitFor();
    await dialog.getByRole('heading', { name: 'Welcome back.' }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('auth_token')), null);
    await h.screenshot(page, 'signin-studio-dialog');

    await dialog.getByPlaceholder('Enter username or email').fill('ada');
    await dialog.getByRole('button', { name: 'Continue', exact: true }).click();
    await dialog.getByLabel('Password').fill('correct horse');
    await dialog.getByRole('button', { name: 'Sign In' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(new URL(page.url()).pathname, '/studio/101');
    assert.equal(await studio.getAttribute('data-mark'), 'same-node', 'the studio was not remounted');
    assert.match(await page.evaluate(() => localStorage.getItem('auth_token')), /^[0-9a-f]{40}$/);
  });

  t.test('a server error at start keeps the page and the key while the overlay retries', async (h) => {
    h.fixture.script({ method: 'GET', path: '/api/users/me/', status: 500, times: 1 });
    // The countdown's every text is recorded in the page as it changes, so a busy machine
    // cannot make the test miss the first second.
    const init = {
      fn: (key) => {
        if (window.sessionStorage.getItem('__seeded') !== '1') {
          window.sessionStorage.setItem('__seeded', '1');
          window.localStorage.setItem('auth_token', key);
        }
        const seen = (window.__countdown = []);
        new MutationObserver(() => {
          const m = document.body?.textContent.match(/Trying again in (\d+)s/);
          if (m && seen.at(-1) !== m[1]) seen.push(m[1]);
        }).observe(document, { subtree: true, childList: true, characterData: true });
      },
      arg: SEED_KEY,
    };
    const { page } = await h.open('/home', { init });
    const overlay = page.getByRole('alertdialog');
    await overlay.getByRole('heading', { name: 'Our servers are having trouble' }).waitFor();
    await overlay.getByText('Trying again in 4s').waitFor();
    assert.deepEqual((await page.evaluate(() => window.__countdown)).slice(0, 2), ['5', '4']);
    assert.equal(new URL(page.url()).pathname, '/home');
    assert.equal(await page.evaluate(() => localStorage.getItem('auth_token')), SEED_KEY);
    await h.screenshot(page, 'signin-connection-overlay');

    await overlay.getByRole('button', { name: 'Retry connection' }).click();
    await overlay.waitFor({ state: 'detached' });
    assert.equal(await page.getByTestId('signed-in-as').textContent(), 'ada');
  });

  t.test('a provider sign-in this browser started sends attribution, referral and guest play along', async (h) => {
    const key = h.fixture.model.issueKey(1);
    const touch = { path: '/play', utm_source: 'news', captured_at: '2026-12-01T00:00:00.000Z' };
    const cookie = `korvel_attribution=${encodeURIComponent(JSON.stringify({ first_touch: touch, last_touch: touch }))}; path=/`;
    const { page } = await h.open(null, {
      init: seeded(
        {
          korvel_oauth_pending: JSON.stringify({ at: Date.now() }),
          korvel_pending_referral: 'PAL_7',
          korvel_play_guest_device: 'guest-device-1',
        },
        {},
        cookie,
      ),
    });
    await page.goto(`${h.site.origin}/oauth-callback?token=${key}&new=true&provider=discord`);
    await waitPath(page, '/onboarding');
    const bodies = (p) => h.fixture.requests({ method: 'POST', path: p }).map((r) => r.body);
    assert.deepEqual(bodies('/api/users/me/attribution/'), [{ first_touch: touch, last_touch: touch }]);
    assert.deepEqual(bodies('/api/users/apply-referral/'), [{ referral_code: 'PAL_7' }]);
    await page.waitForFunction(() => localStorage.getItem('korvel_play_guest_device') === null);
    assert.deepEqual(bodies('/api/play/guest-session/claim/'), [{ device_id: 'guest-device-1' }]);
    assert.equal(await page.evaluate(() => localStorage.getItem('korvel_pending_referral')), null);
  });

  t.test('sign-in texts in another language fall back to English key by key', async (h) => {
    const { page } = await h.open(null);
    const loaded = [];
    page.on('request', (r) => {
      if (r.url().includes('/locales/')) loaded.push(new URL(r.url()).pathname);
    });
    // A Russian file that lacks two texts: those two read English, the rest Russian.
    await serveWithout(page, 'ru', 'auth', ['panel.signin.heading', 'title.login']);
    await page.goto(`${h.site.origin}/ru/login`);
    await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
    assert.equal(await page.title(), 'Log In | Korvel');
    await page.getByText(localeTexts('ru', 'auth')['panel.signin.subheading'], { exact: true }).waitFor();
    assert.ok(loaded.includes('/locales/ru/auth.json'), loaded.join(', '));
    assert.ok(loaded.includes('/locales/en/auth.json'), loaded.join(', '));
  });

  t.test('the game host of the mobile application renders its one route and leaves the account to the application', async (h) => {
    const { page } = await h.open('/ru/app-host/7', {
      init: seeded({ auth_token: SEED_KEY }),
      contextOptions: { userAgent: 'Mozilla/5.0 (iPhone) KorvelApp/3.2' },
    });
    await page.getByRole('heading', { name: 'AppHostPage' }).waitFor();
    // Within the host document, any other address is not one of its pages.
    await page.evaluate(() => {
      window.history.pushState(null, '', '/home');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    await page.getByRole('heading', { name: localeTexts('ru', 'common')['notFound.heading'] }).waitFor();
    await page.close({ runBeforeUnload: true });
    // No key of the page's own is checked, and the host starts no usage events.
    assert.equal(h.fixture.requests({ path: '/api/users/me/' }).length, 0);
    assert.equal(h.fixture.model.eventBatches.length, 0);
  });
}
