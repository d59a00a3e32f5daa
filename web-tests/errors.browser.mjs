// Error reporting in a real browser against the fixture's ingest endpoint.
import assert from 'node:assert/strict';
import { SEED_KEY } from './fixture-server/fixture.mjs';

const signedIn = {
  fn: (key) => window.localStorage.setItem('auth_token', key),
  arg: SEED_KEY,
};

const raise = (page, message) =>
  page.evaluate((m) => {
    const error = new TypeError(m);
    window.dispatchEvent(new ErrorEvent('error', { error, message: m, filename: `${location.origin}/assets/index.js` }));
  }, message);

async function until(check, what, ms = 15_000) {
  const end = Date.now() + ms;
  while (!check()) {
    assert.ok(Date.now() < end, `timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export default function errors(t) {
  t.test('an early report arrives after the client starts, with the user; a fourth identical error is not sent', async (h) => {
    const { page } = await h.open('/home?token=secret-value', { init: signedIn });
    await raise(page, 'early failure');
    assert.equal(h.fixture.model.errorReports.length, 0);
    await page.locator('[data-signed-in-shell]').waitFor();
    await until(() => h.fixture.model.errorReports.length === 1, 'the early report');
    const [early] = h.fixture.model.errorReports;
    assert.equal(early.message, 'TypeError: early failure');
    assert.deepEqual(early.user, { id: '1', username: 'ada' });
    assert.equal(early.environment, 'production');
    assert.equal(early.tags.ui_build, 'redesign');
    // the page address goes out scrubbed
    assert.doesNotMatch(JSON.stringify(early), /secret-value/);
    assert.match(early.request.url, /token=\[Filtered\]/);

    for (let i = 0; i < 4; i++) await raise(page, 'same failure');
    await until(() => h.fixture.model.errorReports.length === 4, 'three copies of the repeated error');
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(h.fixture.model.errorReports.filter((r) => r.message === 'TypeError: same failure').length, 3);
    // Push is not offered in this build, and nothing registered a service worker.
    assert.equal(await page.evaluate(async () => (await navigator.serviceWorker?.getRegistrations?.())?.length ?? 0), 0);
  });
}
