// The road of a new user to a first game: sign-up, onboarding, the create home, a
// prompt handed to the studio once; and a plan chat streamed, reviewed and built.
import assert from 'node:assert/strict';
import os from 'node:os';
import { SEED_KEY } from './fixture-server/fixture.mjs';
import { SIGNED_IN, submitRegistration, waitFor } from './harness/waits.mjs';

const waitPath = (page, test) => page.waitForURL((url) => (typeof test === 'string' ? url.pathname === test : test.test(url.pathname)), { timeout: 20_000 });
const signedIn = (h, path) => h.open(path, SIGNED_IN);

const waitUntil = (test, timeout = 20_000) => waitFor(test, 'the condition', timeout);

async function signUp(h, page) {
  await submitRegistration(page);
  await waitPath(page, '/check-email');
  const [key] = [...h.fixture.model.verifications.keys()];
  await page.goto(`${h.site.origin}/verify-email/${key}`);
}

async function answer(page, step, option) {
  await page.locator(`[data-page="OnboardingPage"][data-step="${step}"]`).waitFor();
  await page.locator(`[data-option="${option}"]`).click();
}

export default function createSuite(t) {
  t.test('a new user signs up, answers onboarding and hands a first prompt to the studio exactly once', async (h) => {
    const { page } = await h.open('/register');
    const started = Date.now();
    await signUp(h, page);
    await waitPath(page, '/onboarding');
    await answer(page, 'usage_intent', 'personal');
    await answer(page, 'acquisition_source', 'friend');
    await answer(page, 'make_or_sell', 'just_make');
    await answer(page, 'persona', 'game_developer');
    // The experienced persona asks what slows them down; going back to beginner drops it.
    // (A detour no new user takes: left out of the page time.)
    await page.locator('[data-step="frustration"]').waitFor();
    const detour = Date.now();
    assert.equal(await page.getByTestId('onboarding-segment').count(), 7);
    await page.getByRole('button', { name: 'Back' }).click();
    await answer(page, 'persona', 'beginner');
    await page.locator('[data-step="goal"]').waitFor();
    assert.equal(await page.getByTestId('onboarding-segment').count(), 6);
    const detourMs = Date.now() - detour;
    await page.locator('[data-option="make_a_game"]').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Continue' }).click();
    await page.locator('[data-step="username"]').waitFor();
    await page.getByTestId('onboarding-terms').check();
    const mei = h.fixture.model.users.find((u) => u.username === 'mei');
    const [, drop] = ['Harbor lights', 'Sky rails'].map((prompt) => h.fixture.model.plans.create(mei.id, { prompt, source: 'dashboard' }));
    await page.getByTestId('onboarding-finish').click();

    await waitPath(page, '/create');
    await page.getByText('Welcome to Korvel!').waitFor();
    const user = h.fixture.model.users.find((u) => u.username === 'mei');
    const record = h.fixture.model.onboarding.get(user.id);
    assert.equal(record.is_complete, true);
    assert.equal(record.completions[0].username, undefined, 'keeping the proposed username sends none');
    assert.deepEqual(record.completions[0].answers, { usage_intent: 'personal', acquisition_source: 'friend', make_or_sell: 'just_make', persona: 'beginner', goal: 'make_a_game' });
    assert.match(user.profile_picture, /^avatar_1[0-5][0-9]\.webp$/);
    const toCreate = Date.now() - started - detourMs;

    // Without games, open plans sit above the composer; one is renamed, one deleted.
    const card = (text) => page.getByTestId('open-plan').filter({ hasText: text }).locator('..');
    await card('Harbor lights').getByRole('button', { name: 'Rename' }).click();
    await page.getByTestId('plan-rename-input').fill('Harbor at dusk');
    await page.getByRole('button', { name: 'Save' }).click();
    await page.getByTestId('open-plan').filter({ hasText: 'Harbor at dusk' }).waitFor();
    await card('Sky rails').getByRole('button', { name: 'Delete plan' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Delete plan' }).click();
    await page.getByTestId('open-plan').filter({ hasText: 'Sky rails' }).waitFor({ state: 'detached' });
    assert.deepEqual(h.fixture.model.plans.plans.filter((p) => p.owner_id === mei.id).map((p) => p.title), ['Harbor at dusk']);
    assert.equal(h.fixture.model.plans.plans.includes(drop), false);

    const prompt = page.getByTestId('new-game-prompt');
    await prompt.fill('A cozy farming game on a floating island');
    const typed = Date.now();
    await page.getByTestId('new-game-submit').click();
    await waitPath(page, /^\/studio\/\d+$/);
    await waitUntil(() => h.fixture.requests({ method: 'POST', path: '/api/games/generate/' }).length === 1);
    const accepted = Date.now() - typed;
    const [generate] = h.fixture.requests({ method: 'POST', path: '/api/games/generate/' });
    assert.equal(generate.body.prompt, 'A cozy farming game on a floating island');
    assert.equal(generate.status, 200);
    await page.getByText('A cozy farming game on a floating island').first().waitFor();
    assert.equal(await page.getByLabel('Message the agent').inputValue(), '');

    await page.reload();
    await page.locator('[data-page="StudioPage"]').waitFor();
    await page.waitForTimeout(1500);
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/games/generate/' }).length, 1);
    assert.equal(await page.getByLabel('Message the agent').inputValue(), '');

    h.fixture.model.concepts = [{ id: 5, prompt: 'Lantern canal: sail a lantern-lit canal town at night', src: '/logos/logo.png', still_url: null }];
    await page.goto(`${h.site.origin}/create`);
    await page.getByTestId('new-game-prompt').waitFor();
    assert.equal(await page.getByTestId('new-game-prompt').inputValue(), '');
    assert.equal(await page.getByText('Welcome to Korvel!').count(), 0);
    // A concept pill brings its picture along: sent as a style reference with the prompt.
    await page.getByRole('button', { name: 'Lantern canal' }).click();
    await page.getByTestId('composer-page-image').waitFor();
    await h.screenshot(page, 'create-home-after-first-game');
    await page.getByTestId('new-game-submit').click();
    await waitUntil(() => h.fixture.requests({ method: 'POST', path: '/api/games/generate/' }).length === 2);
    const withImage = h.fixture.requests({ method: 'POST', path: '/api/games/generate/' })[1];
    assert.equal(withImage.body.prompt, 'Lantern canal: sail a lantern-lit canal town at night');
    assert.equal(withImage.body.style_reference_urls.length, 1);
    assert.match(withImage.body.style_reference_urls[0], /^https:\/\//);
    console.log(
      `[bench] sign-up to first prompt accepted: ${toCreate + accepted} ms (sign-up through onboarding to the create home ${toCreate} ms, counting the robot's form fills and onboarding's own 380 ms step pauses; prompt accepted ${accepted} ms after submit); anchor: goal 2000 ms of page time`,
    );
  });

  t.test('a plan chat streams to its ready card, is reviewed and built through two busy answers', async (h) => {
    h.fixture.model.plans.chunkDelayMs = 5;
    h.fixture.script({ method: 'POST', path: '/api/plans/:id/build/', status: 503, times: 2 });
    const { page } = await signedIn(h, '/create');
    await page.getByTestId('idea-pill').first().waitFor();
    await page.getByTestId('new-game-prompt').fill('A moonlit orchard to tend at night');
    await page.getByTestId('run-mode').selectOption('plan');
    await page.getByTestId('new-game-submit').click();
    await waitPath(page, /^\/plan\/\d+$/);
    const [created] = h.fixture.requests({ method: 'POST', path: '/api/plans/' });
    assert.equal(created.body.source, 'dashboard');
    assert.equal(created.body.prompt, 'A moonlit orchard to tend at night');

    await page.getByTestId('plan-ready-card').waitFor({ timeout: 20_000 });
    const sent = h.fixture.requests({ method: 'POST', path: '/api/plans/:id/messages/' });
    assert.equal(sent.length, 1, 'the initial prompt is sent once');
    assert.equal(sent[0].headers.accept, 'text/event-stream');
    assert.equal(sent[0].body.content, 'A moonlit orchard to tend at night');
    await page.getByTestId('plan-assistant-message').getByText('Great idea.').waitFor();
    assert.equal(await page.getByTestId('plan-progress').textContent(), '5/5');

    // Ready during this visit: the full-screen moment covers, opens the review, reveals it.
    const moment = page.getByTestId('plan-ready-moment');
    await moment.getByRole('button', { name: 'View your game plan' }).click();
    await waitPath(page, /^\/plan\/\d+\/review$/);
    await moment.waitFor({ state: 'detached', timeout: 10_000 });
    await page.getByTestId('plan-review').waitFor();

    // Back on the chat of a plan that was ready when loaded: the card, no moment, nothing sent.
    await page.goto(page.url().replace(/\/review$/, ''));
    await page.getByTestId('plan-ready-card').waitFor();
    await page.waitForTimeout(1000);
    assert.equal(await moment.count(), 0);
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/plans/:id/messages/' }).length, 1);

    await page.getByRole('button', { name: 'View game plan' }).click();
    await waitPath(page, /^\/plan\/\d+\/review$/);
    await page.getByTestId('plan-title').getByText('Moonlit Orchard').waitFor();
    await page.locator('[data-art="sheet"][data-status="done"]').waitFor({ timeout: 20_000 });
    await h.screenshot(page, 'plan-review');
    await page.getByTestId('plan-build').click();
    await waitPath(page, /^\/studio\/\d+$/);
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/plans/:id/build/' }).length, 3);
    const plan = h.fixture.model.plans.plans[0];
    assert.equal(new URL(page.url()).pathname, `/studio/${plan.game_id}`);
    await page.waitForTimeout(1000);
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/plans/:id/build/' }).length, 3);
  });

  t.test('a studio-only user gets one card that takes a chatting plan into the studio in plan mode', async (h) => {
    h.fixture.model.defaultUsage = { plan_chat_available: false, plan_chat_readable: true };
    const plan = h.fixture.model.plans.create(h.fixture.model.users[0].id, { prompt: 'A lantern-lit canal town', source: 'dashboard' });
    const { page } = await signedIn(h, `/plan/${plan.id}`);
    const card = page.getByTestId('plan-studio-only');
    await card.getByText('Your idea opens in Plan mode, ready to keep shaping.').waitFor();
    await card.getByRole('button', { name: 'Continue planning in the Studio' }).click();
    await waitPath(page, /^\/studio\/\d+$/);
    await waitUntil(() => h.fixture.requests({ method: 'POST', path: '/api/games/generate/' }).length === 1);
    const [generate] = h.fixture.requests({ method: 'POST', path: '/api/games/generate/' });
    assert.equal(generate.body.prompt, 'A lantern-lit canal town');
    assert.equal(generate.body.plan_first, true);
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/plans/:id/messages/' }).length, 0, 'a studio-only user never chats in the plan');
  });

  t.test('benchmark: a streamed reply of 2,000 tokens renders without long tasks', async (h) => {
    h.fixture.model.plans.chunkDelayMs = 1;
    h.fixture.model.plans.sectionsPerReply = 1;
    const tokens = Array.from({ length: 2000 }, (_, i) => (i % 40 === 39 ? `word${i}.\n\n` : i % 97 === 0 ? `**bold${i}** ` : `word${i} `));
    h.fixture.model.plans.script({ tokens });
    const user = h.fixture.model.users[0];
    const plan = h.fixture.model.plans.create(user.id, { prompt: 'A long answer please', source: 'dashboard' });
    const { page } = await signedIn(h, null);
    await page.addInitScript(() => {
      window.__longTasks = [];
      new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries().map((e) => ({ start: e.startTime, duration: e.duration })))).observe({ type: 'longtask', buffered: true });
    });
    await page.goto(`${h.site.origin}/plan/${plan.id}`);
    const cdp = process.env.KORVEL_PROFILE_STREAM ? await page.context().newCDPSession(page) : null;
    if (cdp) await cdp.send('Profiler.enable').then(() => cdp.send('Profiler.setSamplingInterval', { interval: 200 }));
    await page.getByTestId('plan-streaming').waitFor({ timeout: 20_000 });
    if (cdp) await cdp.send('Profiler.start');
    const streamStart = await page.evaluate(() => performance.now());
    await page.getByTestId('plan-assistant-message').getByText('word1999').waitFor({ timeout: 60_000 });
    const result = await page.evaluate((start) => ({ tasks: window.__longTasks, elapsed: performance.now() - start }), streamStart);
    if (cdp) {
      const { profile } = await cdp.send('Profiler.stop');
      const self = new Map();
      const dt = profile.timeDeltas ?? [];
      const byId = new Map(profile.nodes.map((n) => [n.id, n]));
      const parentOf = new Map();
      for (const n of profile.nodes) for (const c of n.children ?? []) parentOf.set(c, n);
      // The profile starts a moment before streamStart is read: close enough to place samples.
      let at = streamStart;
      // KORVEL_PROFILE_LONG=1 counts only the samples inside long tasks.
      const inLong = (ms) => result.tasks.some((task) => ms >= task.start && ms <= task.start + task.duration && task.duration > 50);
      profile.samples.forEach((id, i) => {
        at += (dt[i] ?? 0) / 1000;
        if (process.env.KORVEL_PROFILE_LONG && !inLong(at)) return;
        const n = byId.get(id);
        const chain = [];
        for (let c = n, k = 0; c && k < 6; k++, c = parentOf.get(c.id)) chain.push(`${c.callFrame.functionName || '(anon)'}@${c.callFrame.url.split('/').pop()}:${c.callFrame.columnNumber}`);
        const key = chain.join(' < ');
        self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0) / 1000);
      });
      console.log('[profile]', JSON.stringify([...self].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([k, v]) => [k, Math.round(v)])));
    }
    const during = result.tasks.filter((task) => task.start + task.duration >= streamStart).map((task) => task.duration);
    const worst = during.length ? Math.max(...during) : 0;
    console.log("[bench] long tasks (start after stream, duration):", JSON.stringify(result.tasks.map((task) => [Math.round(task.start - streamStart), Math.round(task.duration)])));
    const load = os.loadavg()[0].toFixed(1);
    console.log(`[bench] 2,000-token plan stream: ${during.length} long tasks, worst ${worst.toFixed(0)} ms, stream shown in ${result.elapsed.toFixed(0)} ms (load average ${load} on ${os.cpus().length} cores); anchor: no task over 50 ms`);
  });

  t.test('the guided first game completes; a cancelled run offers "Try again"; a run that never settles offers a way out', async (h) => {
    const guided = (key) => {
      localStorage.setItem('auth_token', key);
      localStorage.setItem('korvel_ab_overrides', JSON.stringify({ guided_creation_flow: 'guided_flow' }));
    };
    h.fixture.model.defaultUsage = { plan_chat_available: true, plan_chat_default: false };
    const { page } = await h.open('/onboarding/first-game', { init: { fn: guided, arg: SEED_KEY } });
    const build = async (text) => {
      await page.getByTestId('first-game-prompt').fill(text);
      await page.getByRole('button', { name: 'Build my game' }).click();
    };
    await page.getByRole('button', { name: "I'm ready" }).click();
    await page.locator('[data-fork="not_sure"]').click();
    await page.getByRole('button', { name: /Cozy kingdom builder/ }).click();
    assert.match(await page.getByTestId('first-game-prompt').inputValue(), /cozy medieval kingdom builder/);
    await page.getByRole('button', { name: 'Build my game' }).click();
    await page.locator('[data-page="GuidedCreationPage"][data-step="creating"]').waitFor();
    await page.locator('[data-result="done"]').waitFor({ timeout: 30_000 });
    const [generate] = h.fixture.requests({ method: 'POST', path: '/api/games/generate/' });
    assert.equal(generate.body.run_mode, 'agent');
    assert.equal(generate.body.plan_first, false);
    const user = h.fixture.model.onboarding.get(1);
    assert.equal(user.answers.first_game_start, 'not_sure');
    assert.equal(user.answers.first_game_run_kind, 'build');

    await page.getByRole('button', { name: 'Back' }).click();
    h.fixture.model.studio.script({ steps: ['Reading your game'], outcome: 'cancelled' });
    await build('A tiny snake game');
    await page.locator('[data-result="failed"]').getByText('The run was cancelled.').waitFor({ timeout: 30_000 });
    await page.getByRole('button', { name: 'Try again' }).click();
    await page.locator('[data-step="prompt"]').waitFor();

    h.fixture.model.studio.script({ steps: Array.from({ length: 500 }, (_, i) => `Step ${i}`) });
    h.fixture.script({ method: 'GET', path: '/api/games/:id/studio-poll/', status: 500, times: 0 });
    await build('A game that never finishes');
    await page.locator('[data-result="failed"]').waitFor({ timeout: 40_000 });
    const games = h.fixture.model.games.filter((g) => g.owner_id === 1).map((g) => g.id);
    await page.getByRole('button', { name: 'Open in Studio' }).click();
    await waitPath(page, `/studio/${Math.max(...games)}`);
  });

  t.test('a plan address that is not a plan id is a local not-found with no request', async (h) => {
    const { page } = await signedIn(h, '/plan/12abc');
    await page.getByText(/not found|doesn.t exist|couldn.t find/i).first().waitFor();
    assert.equal(h.fixture.requests({ path: '/api/plans/*' }).length, 0);
  });

  t.test('the new-game prompt is kept as a draft across a reload and cleared once sent', async (h) => {
    const { page } = await h.open('/create', { init: { fn: (key) => localStorage.setItem('auth_token', key), arg: SEED_KEY } });
    const prompt = page.getByTestId('new-game-prompt');
    await prompt.fill('A lighthouse keeper game');
    await page.reload();
    await page.getByTestId('new-game-prompt').and(page.locator(':not([disabled])')).waitFor({ timeout: 20_000 });
    assert.equal(await prompt.inputValue(), 'A lighthouse keeper game');
    await page.getByTestId('new-game-submit').click();
    await waitPath(page, /^\/studio\/\d+$/);
    assert.equal(await page.evaluate(() => localStorage.getItem('dashboard-input-draft')), null);
  });
}
