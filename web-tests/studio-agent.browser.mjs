// The agent core in a real browser against the fixture, shown by the test bundle's plain
// conversation page (/_agent/:id): the seeded history, a prompt followed to its end, a
// failing run, cancel, steering, the queue race and a forged crash report; and on the
// real studio page, the new-game hand-off on reload.
import assert from 'node:assert/strict';
import { SEED_KEY } from './fixture-server/fixture.mjs';

function seedPage([key, desktop]) {
  if (window.sessionStorage.getItem('__seeded') !== '1') {
    window.sessionStorage.setItem('__seeded', '1');
    window.localStorage.setItem('auth_token', key);
  }
  if (desktop) {
    window.__bridgeCalls = [];
    window.__KORVEL_INTERNALS__ = {
      invoke: async (cmd, args) => {
        window.__bridgeCalls.push({ cmd, args });
        return cmd === 'desktop_notify' ? true : null;
      },
      listen: async () => () => undefined,
    };
  }
}

const openStudio = (h, path = '/_agent/101', { desktop = false } = {}) =>
  h.open(path, { init: { fn: seedPage, arg: [SEED_KEY, desktop] } });
const studio = (h) => h.fixture.model.studio.game(101);
const prompt = (page) => page.getByLabel('Message the agent');

async function send(page, text) {
  await prompt(page).fill(text);
  await page.getByRole('button', { name: 'Send', exact: true }).click();
}

const LONG_RUN = { steps: Array.from({ length: 40 }, (_, i) => `Step ${i + 1}`) };

export default function studioAgent(t) {
  t.test('opens the studio on the seeded conversation', async (h) => {
    const { page } = await openStudio(h);
    await page.getByRole('heading', { name: 'Moon Miner' }).waitFor();
    await page.getByText('Make a game about mining on the moon').waitFor();
    await page.getByText('Your moon mining game is ready: dig for ore and dodge meteors.').waitFor();
    assert.equal(await page.getByTestId('run-state').getAttribute('data-running'), 'false');
    await h.screenshot(page, 'studio-agent-seeded');
    assert.ok(h.fixture.requests({ method: 'POST', path: '/api/games/101/heartbeat/' }).length >= 1);
  });

  t.test('a prompt runs to its end with one ready message and one notification', async (h) => {
    const { page } = await openStudio(h, '/_agent/101', { desktop: true });
    await page.getByText('Make a game about mining on the moon').waitFor();
    await send(page, 'Add a boss fight');
    await page.getByTestId('user-message').filter({ hasText: 'Add a boss fight' }).waitFor();
    const [sent] = h.fixture.requests({ method: 'POST', path: '/api/games/101/continue/' });
    assert.equal(sent.body.prompt, 'Add a boss fight');
    assert.equal(sent.body.stream, true);
    assert.equal(sent.body.claude_session_id, 'cs-101');
    await page.getByRole('listitem').filter({ hasText: 'Writing the code' }).waitFor({ timeout: 20_000 });
    await page.getByText('Your game is ready! Open the preview to play.').waitFor({ timeout: 20_000 });
    await page.locator('[data-testid="run-card"][data-status="complete"]').nth(1).waitFor();
    // Later polls repeat the finished run; it must not act again.
    await page.waitForTimeout(6000);
    assert.equal(await page.getByText('Your game is ready! Open the preview to play.').count(), 1);
    const notices = await page.evaluate(() => window.__bridgeCalls.filter((c) => c.cmd === 'desktop_notify'));
    assert.equal(notices.length, 1);
    assert.equal(notices[0].args.title, 'Moon Miner is ready');
    assert.equal(notices[0].args.path, '/studio/101');
    assert.equal(await page.getByTestId('run-card').count(), 2);
    await h.screenshot(page, 'studio-agent-run-complete');
  });

  t.test('a failing run shows its plain text', async (h) => {
    h.fixture.model.studio.script({
      steps: ['Reading your game'],
      outcome: 'failed',
      error_message: 'upstream hit the rate limit',
      self_reported: true,
    });
    const { page } = await openStudio(h);
    await page.getByText('Make a game about mining on the moon').waitFor();
    await send(page, 'Make it snow');
    await page
      .getByTestId('system-message')
      .filter({ hasText: "Our AI provider is busy right now. Please try again in a minute. I've reported this to the team." })
      .waitFor({ timeout: 20_000 });
    await page.locator('[data-testid="run-card"][data-status="failed"]').waitFor();
    assert.equal(await page.getByTestId('run-state').getAttribute('data-running'), 'false');
  });

  t.test('cancel stops the run and says so once', async (h) => {
    h.fixture.model.studio.script(LONG_RUN);
    const { page } = await openStudio(h);
    await page.getByText('Make a game about mining on the moon').waitFor();
    await send(page, 'Build a castle');
    await page.getByText('Step 1', { exact: true }).waitFor({ timeout: 20_000 });
    await page.getByRole('button', { name: 'Stop' }).click();
    await page.locator('[data-testid="run-card"][data-status="cancelled"]').waitFor({ timeout: 20_000 });
    await page.getByText('Generation cancelled.', { exact: true }).first().waitFor();
    await page.waitForTimeout(4000);
    assert.equal(await page.getByTestId('system-message').filter({ hasText: 'Generation cancelled.' }).count(), 1);
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/games/cancel/:sid/' }).length, 1);
  });

  t.test('a prompt sent during a run steers the agent', async (h) => {
    h.fixture.model.studio.script(LONG_RUN);
    studio(h).steerOnSend = true;
    const { page } = await openStudio(h);
    await page.getByText('Make a game about mining on the moon').waitFor();
    await send(page, 'Build a castle');
    await page.getByText('Step 1', { exact: true }).waitFor({ timeout: 20_000 });
    await send(page, 'Make the walls taller');
    await page.getByTestId('user-message').filter({ hasText: 'Make the walls taller' }).waitFor();
    await page
      .getByTestId('steer-status')
      .filter({ hasText: /Steering…|Steered in/ })
      .waitFor({ timeout: 20_000 });
    await page.getByTestId('steer-status').filter({ hasText: 'Steered in' }).waitFor({ timeout: 20_000 });
    const steers = h.fixture.requests({ method: 'POST', path: '/api/games/101/continue/' }).filter((r) => r.body.steer === true);
    assert.equal(steers.length, 1);
    assert.equal(steers[0].body.prompt, 'Make the walls taller');
    assert.equal(await page.getByTestId('user-message').filter({ hasText: 'Make the walls taller' }).count(), 1);
  });

  t.test('a queued prompt removed before its POST lands never runs', async (h) => {
    h.fixture.model.studio.script({ steps: Array.from({ length: 4 }, (_, i) => `Step ${i + 1}`) });
    const { page } = await openStudio(h);
    await page.getByText('Make a game about mining on the moon').waitFor();
    await send(page, 'Build a castle');
    await page.getByText('Step 1', { exact: true }).waitFor({ timeout: 20_000 });
    h.fixture.script({ method: 'POST', path: '/api/games/101/queue/', hold: true });
    await send(page, 'Never run this');
    await page.getByTestId('queue-item').filter({ hasText: 'Never run this' }).waitFor();
    await page.getByRole('button', { name: 'Remove' }).click();
    assert.equal(await page.getByTestId('queue-item').count(), 0);
    h.fixture.release();
    await page.waitForFunction(() => true);
    await waitUntil(() => h.fixture.requests({ method: 'DELETE', path: '/api/games/101/queue/:itemId/' }).length === 1);
    await page.locator('[data-testid="run-card"][data-status="complete"]').nth(1).waitFor({ timeout: 30_000 });
    await page.waitForTimeout(3000);
    assert.equal(studio(h).queue.length, 0);
    assert.ok(!studio(h).messages.some((m) => m.content === 'Never run this'));
    assert.equal(await page.getByTestId('queue-item').count(), 0);
  });

  t.test('reloading the same history entry does not send the hand-off prompt again', async (h) => {
    h.fixture.script({ method: 'POST', path: '/api/games/generate/', hold: true });
    const { page } = await openStudio(h, '/home');
    await page.evaluate(() => {
      window.history.replaceState({ usr: { initialPrompt: 'A racing game on Mars' }, key: 'handoff1', idx: 0 }, '', '/studio');
    });
    await page.reload();
    await page.locator('[data-page="StudioPage"]').waitFor();
    await waitUntil(() => h.fixture.requests({ method: 'POST', path: '/api/games/generate/' }).length === 1);
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/games/generate/' })[0].body.prompt, 'A racing game on Mars');
    await page.reload();
    await page.locator('[data-page="StudioPage"]').waitFor();
    await page.waitForTimeout(1500);
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/games/generate/' }).length, 1);
    h.fixture.release();
  });

  t.test('a forged crash report from outside the game frame is ignored', async (h) => {
    const { page } = await openStudio(h);
    await page.getByText('Make a game about mining on the moon').waitFor();
    await page.evaluate(() => {
      window.postMessage({ type: 'crash', message: 'forged error', errors: [{ type: 'crash', message: 'forged error' }] }, '*');
      const frame = document.createElement('iframe');
      frame.srcdoc = `<script>parent.postMessage({ type: 'game-error', message: 'TypeError: forged' }, '*')</script>`;
      document.body.appendChild(frame);
    });
    await page.waitForTimeout(1500);
    assert.equal(await page.getByTestId('crash-dialog').count(), 0);
    assert.equal(await page.getByTestId('error-banner').count(), 0);
  });
}

async function waitUntil(test, timeout = 20_000) {
  const end = Date.now() + timeout;
  while (!test()) {
    if (Date.now() > end) throw new Error('condition not met in time');
    await new Promise((r) => setTimeout(r, 100));
  }
}
