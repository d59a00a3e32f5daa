// The desktop program's links and start-up screen in a real browser, with a scripted
// stand-in for the program's bridge: the sign-in hand-off (also across a reload),
// hostile links that must open nothing, and the offline gate.
import assert from 'node:assert/strict';
import { SEED_KEY } from './fixture-server/model.mjs';
import { waitPath } from './harness/waits.mjs';

// The bridge as the program injects it: answers from a table, events delivered by
// window.__deliver(event, payload), every call recorded in window.__calls.
const fakeDesktop = (signInKey) => {
  if (signInKey) localStorage.setItem('auth_token', signInKey);
  const listeners = new Map();
  window.__calls = [];
  window.__deliver = (event, payload) => {
    for (const h of listeners.get(event) ?? []) h({ event, payload });
  };
  window.__KORVEL_INTERNALS__ = {
    invoke(cmd, args) {
      window.__calls.push([cmd, args]);
      if (cmd === 'plugin:deep-link|get_current') return Promise.resolve(null);
      if (cmd === 'desktop_open_external') return Promise.resolve(null);
      if (cmd === 'plugin:updater|check') return Promise.resolve(null);
      return Promise.reject(`command ${cmd} not found`);
    },
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(handler);
      return Promise.resolve(() => listeners.get(event).delete(handler));
    },
  };
};

async function signInThroughTheBrowser(h, page, handoff) {
  await page.getByRole('button', { name: 'Continue with Google' }).click();
  await page.waitForFunction(() => window.__calls.some(([c]) => c === 'desktop_open_external'));
  const [, { url }] = await page.evaluate(() => window.__calls.find(([c]) => c === 'desktop_open_external'));
  assert.match(url, /\/accounts\/desktop\/google\/login\/$/);
  h.fixture.model.handoffs.set('C1', handoff);
  // The listener is registered once the router mounted; wait for it before delivering.
  await page.waitForFunction(() => window.__calls.some(([c]) => c === 'plugin:deep-link|get_current'));
}

export default function desktopLinks(t) {
  t.test('a sign-in hand-off delivered twice is exchanged once and lands home', async (h) => {
    const { page } = await h.open('/login', { init: { fn: fakeDesktop } });
    await signInThroughTheBrowser(h, page, { userId: 1, isNew: false, provider: 'google' });
    await page.evaluate(() => window.__deliver('deep-link://new-url', ['korvel://auth?code=C1&provider=google']));
    await page.evaluate(() => window.__deliver('deep-link://new-url', ['korvel://auth?code=C1&provider=google']));
    await waitPath(page, '/home');
    await page.getByTestId('signed-in-as').getByText('ada').waitFor();
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/auth/desktop-handoff/' }).length, 1);
    // A code that arrives when no sign-in is pending any more is never sent.
    h.fixture.model.handoffs.set('C2', { userId: 1 });
    await page.evaluate(() => window.__deliver('deep-link://new-url', ['korvel://auth?code=C2']));
    await page.waitForTimeout(300);
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/auth/desktop-handoff/' }).length, 1);
  });

  t.test('a page reload while the user signs in in the browser keeps the returning code', async (h) => {
    const { page } = await h.open('/login', { init: { fn: fakeDesktop } });
    await signInThroughTheBrowser(h, page, { userId: 1, isNew: false, provider: 'google' });
    await page.reload();
    await page.waitForFunction(() => window.__calls.some(([c]) => c === 'plugin:deep-link|get_current'));
    await page.evaluate(() => window.__deliver('deep-link://new-url', ['korvel://auth?code=C1&provider=google']));
    await waitPath(page, '/home');
    await page.getByTestId('signed-in-as').getByText('ada').waitFor();
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/auth/desktop-handoff/' }).length, 1);
  });

  t.test('hostile links open nothing, and a link to build a plan only opens its review', async (h) => {
    const model = h.fixture.model;
    const plan = model.plans.create(model.users[0].id, { prompt: 'A moonlit orchard' });
    Object.assign(plan, { status: 'ready', title: 'Moonlit Orchard' });
    for (const section of Object.keys(plan.progress)) plan.progress[section] = 'done';
    const { page } = await h.open('/home', { init: { fn: fakeDesktop, arg: SEED_KEY } });
    await page.waitForFunction(() => window.__calls.some(([c]) => c === 'plugin:deep-link|get_current'));
    const hostile = [
      'korvel://open?path=%2F%09%2Fevil.example',
      'korvel://open?path=%2F%252Fevil.example',
      'korvel://%2F%2Fevil.example',
      'korvel://open?path=javascript%3Aalert(1)',
    ];
    await page.evaluate((urls) => window.__deliver('deep-link://new-url', urls), hostile);
    await page.evaluate((url) => window.__deliver('deep-link://new-url', [url]), `korvel://plan/${plan.id}/review?start=1`);
    // the review opens, its start key taken away, and nothing is built until the user says so
    await waitPath(page, `/plan/${plan.id}/review`);
    await page.getByTestId('plan-build').waitFor();
    await page.waitForFunction(() => window.location.search === '');
    assert.equal(new URL(page.url()).origin, h.site.origin);
    await page.waitForTimeout(500);
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/plans/:id/build/' }).length, 0);
    await page.getByTestId('plan-build').click();
    await waitPath(page, /^\/studio\/\d+$/);
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/plans/:id/build/' }).length, 1);
  });

  t.test('a new account lands on onboarding even when the user request fails', async (h) => {
    const { page } = await h.open('/login', { init: { fn: fakeDesktop } });
    await signInThroughTheBrowser(h, page, { userId: 1, isNew: true, provider: 'google' });
    h.fixture.script({ path: '/api/users/me/', status: 500, times: 0 });
    await page.evaluate(() => window.__deliver('deep-link://new-url', ['korvel://auth?code=C1&provider=google']));
    await waitPath(page, '/onboarding');
    await h.screenshot(page, 'desktop-handoff-onboarding');
  });

  t.test('the offline gate counts down while the API is down and leaves when it answers', async (h) => {
    const { page, context } = await h.open(null, { init: { fn: fakeDesktop } });
    const down = (route) => route.abort('connectionrefused');
    await context.route(`${h.api.origin}/**`, down);
    await page.goto(`${h.site.origin}/login`);
    const gate = page.getByRole('alertdialog', { name: 'Unable to reach our servers' });
    await gate.waitFor();
    await gate.getByText(/Trying again in [1-5]s/).waitFor();
    await h.screenshot(page, 'desktop-offline-gate');
    await context.unroute(`${h.api.origin}/**`, down);
    await gate.waitFor({ state: 'detached', timeout: 15_000 });
  });
}
