// Gaps of the main road in a real browser: a registration that answers with a key,
// sign-in failures in the client's own words, the connection overlay's theme and the
// prerender readiness mark.
import assert from 'node:assert/strict';
import { SEED_KEY } from './fixture-server/fixture.mjs';
import { submitRegistration, waitPath } from './harness/waits.mjs';

async function passwordStep(page) {
  await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
  await page.getByPlaceholder('Enter username or email').fill('ada');
  await page.getByRole('button', { name: 'Continue', exact: true }).click();
  await page.getByLabel('Password').fill('correct horse');
}

export default function roadGaps(t) {
  t.test('a registration answered with a key lands signed in', async (h) => {
    h.fixture.model.registrationSignsIn = true;
    const { page } = await h.open('/register');
    await submitRegistration(page);
    await page.waitForURL((url) => url.pathname !== '/register' && url.pathname !== '/check-email', { timeout: 20_000 });
    assert.match(await page.evaluate(() => localStorage.getItem('auth_token')), /^[0-9a-f]{40}$/);
  });

  t.test('a 502 and an unreachable API on sign-in show their own texts', async (h) => {
    const { page } = await h.open('/login');
    await passwordStep(page);
    h.fixture.script({ method: 'POST', path: '/api/auth/login/', status: 502 });
    await page.getByRole('button', { name: 'Sign In' }).click();
    const alert = page.getByRole('alert').filter({ hasText: "Something didn't work on our side" });
    await alert.waitFor();
    assert.doesNotMatch(await alert.textContent(), /credentials/i);

    await page.route('**/api/auth/login/', (route) => route.abort('connectionrefused'));
    await page.getByRole('button', { name: 'Sign In' }).click();
    const offline = page.getByRole('alert').filter({ hasText: "We couldn't reach Korvel" });
    await offline.waitFor();
    assert.doesNotMatch(await offline.textContent(), /Network Error/);
  });

  t.test('the connection overlay in the dark theme is dark', async (h) => {
    h.fixture.script({ path: '/api/users/me/', status: 503, times: 0 });
    const { page } = await h.open('/home', {
      init: { fn: (key) => (localStorage.setItem('auth_token', key), localStorage.setItem('drevik_theme', 'dark')), arg: SEED_KEY },
    });
    const panel = page.locator('[data-modal-panel][role="alertdialog"]');
    await panel.waitFor({ timeout: 20_000 });
    const [r, g, b] = (await panel.evaluate((el) => getComputedStyle(el).backgroundColor)).match(/\d+/g).map(Number);
    assert.ok(r + g + b < 150, `panel background rgb(${r}, ${g}, ${b}) is not dark`);
    await h.screenshot(page, 'connection-overlay-dark');
  });

  t.test('a prerendered page without queries is marked ready, with its language', async (h) => {
    const { page } = await h.open('/ru/login?__prerender=1');
    await page.waitForFunction(() => window.__PRERENDER_READY__ === true, null, { timeout: 20_000 });
    const mark = await page.evaluate(() => {
      const first = document.getElementById('root').firstElementChild;
      return [first.getAttribute('data-prerender-ready'), first.getAttribute('data-prerender-language'), !!window.__IS_PRERENDER__];
    });
    assert.deepEqual(mark, ['static-no-queries', 'ru', true]);
  });
}
