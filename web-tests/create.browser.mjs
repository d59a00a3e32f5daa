// The road of a new user to a first game: sign-up, onboarding, the create home, a
// prompt handed to the studio once; and a plan chat streamed, reviewed and built.
import assert from 'node:assert/strict';
import os from 'node:os';
import { SEED_KEY } from './fixture-server/fixture.mjs';
import { SIGNED_IN, submitRegistration, waitFor } from './harness/waits.mjs';

const waitPath = (page, test) =>
  page.waitForURL((url) => (typeof test === 'string' ? url.pathname === test : test.test(url.pathname)), { timeout: 20_000 });
const signedIn = (h, path) => h.open(path, SIGNED_IN);

const waitUntil = (test, timeout = 20_000) => waitFor(test, 'the condition', timeout);
/** The smallest image there is: one pixel, for attachments whose content does not matter. */
const ONE_PIXEL_PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

/**
 * The page time of a road through the app, read by the page itself: each step runs from
 * the input that starts it (a click, or the address opened) to the moment its screen
 * shows (first seen by a mutation observer), so the robot's typing and its own delays
 * between steps are not counted. `watch` lists the screens' selectors.
 */
async function roadClock(page, watch) {
  const install = (selectors) => {
    const road = { clicks: [], seen: {} };
    window.__road = road;
    addEventListener('click', () => road.clicks.push(Date.now()), true);
    const look = () => {
      for (const sel of selectors) if (!(sel in road.seen) && document.querySelector(sel)) road.seen[sel] = Date.now();
    };
    new MutationObserver(look).observe(document, { subtree: true, childList: true, attributes: true });
  };
  // This document and every one loaded after it.
  await page.addInitScript(install, watch);
  await page.evaluate(install, watch);
  let loads = 0;
  page.on('load', () => loads++);
  const steps = [];
  return {
    /** The step that ends when `selector` shows; `since` (a clock time) when no click started it. */
    async step(name, selector, since) {
      await page.locator(selector).first().waitFor({ timeout: 20_000 });
      const { clicks, seen } = await page.evaluate(() => window.__road);
      const shown = seen[selector];
      const input = since ?? Math.max(...clicks.filter((c) => c <= shown));
      steps.push([name, shown - input]);
    },
    /** The step that ends when the page has the answer of `path` (resource timing). */
    async answered(name, path) {
      const { clicks, end } = await page.evaluate((p) => {
        const entry = performance.getEntriesByType('resource').find((r) => new URL(r.name).pathname === p);
        return { clicks: window.__road.clicks, end: entry ? performance.timeOrigin + entry.responseEnd : null };
      }, path);
      assert.ok(end, `the page has the answer of ${path}`);
      steps.push([name, Math.round(end - Math.max(...clicks.filter((c) => c <= end)))]);
    },
    get steps() {
      return steps;
    },
    get loads() {
      return loads;
    },
  };
}

const ONBOARDING_ROAD = ['usage_intent', 'acquisition_source', 'make_or_sell', 'persona', 'frustration', 'goal', 'username'].map(
  (s) => `[data-page="OnboardingPage"][data-step="${s}"]`,
);
const CHECK_EMAIL = '[data-page="CheckEmailPage"]';
const SPOTLIGHT = '[role="dialog"] #spotlight-title';
const COMPOSER = '[data-testid="new-game-prompt"]';
const ROAD_SCREENS = [CHECK_EMAIL, ...ONBOARDING_ROAD, SPOTLIGHT, COMPOSER];
const onboardingStep = (id) => `[data-page="OnboardingPage"][data-step="${id}"]`;

async function signUp(h, page, clock) {
  await submitRegistration(page);
  if (clock) await clock.step('sign-up sent → "check your email"', CHECK_EMAIL);
  await waitPath(page, '/check-email');
  const [key] = [...h.fixture.model.verifications.keys()];
  // The address of the mail's link, opened as a user opens it: a page load of its own.
  const opened = Date.now();
  await page.goto(`${h.site.origin}/verify-email/${key}`);
  if (clock) await clock.step('mail link opened (page load) → first question', onboardingStep('usage_intent'), opened);
  if (process.env.KORVEL_ROAD_WATERFALL) {
    const entries = await page.evaluate(() => {
      const nav = performance.getEntriesByType('navigation')[0];
      const list = performance
        .getEntriesByType('resource')
        .map((r) => [Math.round(r.startTime), Math.round(r.responseEnd), r.name.replace(/^https?:\/\/[^/]+/, '')]);
      const paints = performance.getEntriesByType('paint').map((p) => [p.name, Math.round(p.startTime)]);
      return {
        nav: [Math.round(nav.responseEnd), Math.round(nav.domContentLoadedEventEnd), Math.round(nav.loadEventEnd)],
        paints,
        list,
        shown: Math.round(window.__road.seen['[data-page="OnboardingPage"][data-step="usage_intent"]'] - performance.timeOrigin),
      };
    });
    console.log('[waterfall]', JSON.stringify(entries));
  }
}

async function answer(page, step, option, clock, next) {
  await page.locator(onboardingStep(step)).waitFor();
  await page.locator(`[data-option="${option}"]`).click();
  if (clock && next) await clock.step(`${step} answered → ${next}`, onboardingStep(next));
}

/** Designed pauses on the road: onboarding after each choice, the verified notice before onboarding. */
const STEP_PAUSE_MS = 380;
const VERIFIED_PAUSE_MS = 1500;

export default function createSuite(t) {
  t.test('a new user signs up, answers onboarding and hands a first prompt to the studio exactly once', async (h) => {
    const { page } = await h.open('/register');
    const clock = await roadClock(page, ROAD_SCREENS);
    const loadsBefore = clock.loads;
    await signUp(h, page, clock);
    await waitPath(page, '/onboarding');
    await answer(page, 'usage_intent', 'personal', clock, 'acquisition_source');
    await answer(page, 'acquisition_source', 'friend', clock, 'make_or_sell');
    await answer(page, 'make_or_sell', 'just_make', clock, 'persona');
    await answer(page, 'persona', 'game_developer', clock, 'frustration');
    // The experienced persona asks what slows them down; going back to beginner drops it.
    // (A detour no new user takes: left out of the page time.)
    assert.equal(await page.getByTestId('onboarding-segment').count(), 7);
    await page.getByRole('button', { name: 'Back' }).click();
    await answer(page, 'persona', 'beginner');
    await page.locator('[data-step="goal"]').waitFor();
    assert.equal(await page.getByTestId('onboarding-segment').count(), 6);
    await page.locator('[data-option="make_a_game"]').click();
    await clock.step('goal answered → spotlight', SPOTLIGHT);
    await page.getByRole('dialog').getByRole('button', { name: 'Continue' }).click();
    await clock.step('spotlight continued → username', onboardingStep('username'));
    await page.getByTestId('onboarding-terms').check();
    const mei = h.fixture.model.users.find((u) => u.username === 'mei');
    const [, drop] = ['Harbor lights', 'Sky rails'].map((prompt) => h.fixture.model.plans.create(mei.id, { prompt, source: 'dashboard' }));
    await page.getByTestId('onboarding-finish').click();

    await waitPath(page, '/create');
    await clock.step('finished → create home', COMPOSER);
    const fullLoads = clock.loads - loadsBefore;
    await page.getByText('Welcome to Korvel!').waitFor();
    const user = h.fixture.model.users.find((u) => u.username === 'mei');
    const record = h.fixture.model.onboarding.get(user.id);
    assert.equal(record.is_complete, true);
    assert.equal(record.completions[0].username, undefined, 'keeping the proposed username sends none');
    assert.deepEqual(record.completions[0].answers, {
      usage_intent: 'personal',
      acquisition_source: 'friend',
      make_or_sell: 'just_make',
      persona: 'beginner',
      goal: 'make_a_game',
    });
    assert.match(user.profile_picture, /^avatar_1[0-5][0-9]\.webp$/);

    // Without games, open plans sit above the composer; their menus rename one and delete the other.
    const menu = async (title, item) => {
      await page.getByRole('button', { name: `More actions for ${title}` }).click();
      await page.getByRole('menuitem', { name: item }).click();
    };
    await menu('Harbor lights', 'Rename');
    await page.getByTestId('plan-rename-input').fill('Harbor at dusk');
    await page.getByRole('button', { name: 'Save' }).click();
    await page.getByTestId('open-plan').filter({ hasText: 'Harbor at dusk' }).waitFor();
    await menu('Sky rails', 'Delete plan');
    await page.getByRole('alertdialog').getByRole('button', { name: 'Delete plan' }).click();
    await page.getByTestId('open-plan').filter({ hasText: 'Sky rails' }).waitFor({ state: 'detached' });
    assert.deepEqual(
      h.fixture.model.plans.plans.filter((p) => p.owner_id === mei.id).map((p) => p.title),
      ['Harbor at dusk'],
    );
    assert.equal(h.fixture.model.plans.plans.includes(drop), false);

    const prompt = page.getByTestId('new-game-prompt');
    await prompt.fill('A cozy farming game on a floating island');
    await page.getByTestId('new-game-submit').click();
    await waitPath(page, /^\/studio\/\d+$/);
    await waitUntil(() => h.fixture.requests({ method: 'POST', path: '/api/games/generate/' }).length === 1);
    await clock.answered('prompt sent → accepted', '/api/games/generate/');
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

    h.fixture.model.concepts = [
      { id: 5, prompt: 'Lantern canal: sail a lantern-lit canal town at night', src: '/logos/logo.png', still_url: null },
    ];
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
    // The verified notice, and the five answers of the road that wait before moving on.
    const pauses = VERIFIED_PAUSE_MS + 5 * STEP_PAUSE_MS;
    const pageTime = clock.steps.reduce((sum, [, ms]) => sum + ms, 0);
    console.log(`[bench] sign-up to first prompt, by step (ms of page time): ${JSON.stringify(clock.steps)}`);
    console.log(
      `[bench] sign-up to first prompt accepted: page time ${pageTime} ms, of which designed pauses ${pauses} ms (the verified notice ${VERIFIED_PAUSE_MS}, 5 onboarding answers × ${STEP_PAUSE_MS}), so ${pageTime - pauses} ms without them; ${fullLoads} full page load(s) after the sign-up page (the mail link's); load average ${os.loadavg()[0].toFixed(1)}; anchor: goal 2000 ms of page time`,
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
    assert.equal(
      h.fixture.requests({ method: 'POST', path: '/api/plans/:id/messages/' }).length,
      0,
      'a studio-only user never chats in the plan',
    );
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
      new PerformanceObserver((list) =>
        window.__longTasks.push(...list.getEntries().map((e) => ({ start: e.startTime, duration: e.duration }))),
      ).observe({ type: 'longtask', buffered: true });
    });
    await page.goto(`${h.site.origin}/plan/${plan.id}`);
    const cdp = process.env.KORVEL_PROFILE_STREAM ? await page.context().newCDPSession(page) : null;
    if (cdp) await cdp.send('Profiler.enable').then(() => cdp.send('Profiler.setSamplingInterval', { interval: 200 }));
    await page.getByTestId('plan-streaming').waitFor({ timeout: 20_000 });
    // The finished message must take over the streamed element, not draw the reply anew.
    await page.getByTestId('plan-streaming').evaluate((el) => el.setAttribute('data-streamed', ''));
    if (cdp) await cdp.send('Profiler.start');
    const streamStart = await page.evaluate(() => performance.now());
    // The finished message replaces the stream; waiting on its selector, not its text,
    // keeps the wait's own polling from walking every text node inside the measured time.
    await page.locator('[data-testid="plan-assistant-message"]').waitFor({ timeout: 60_000 });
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
        for (let c = n, k = 0; c && k < 6; k++, c = parentOf.get(c.id))
          chain.push(`${c.callFrame.functionName || '(anon)'}@${c.callFrame.url.split('/').pop()}:${c.callFrame.columnNumber}`);
        const key = chain.join(' < ');
        self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0) / 1000);
      });
      console.log(
        '[profile]',
        JSON.stringify(
          [...self]
            .sort((a, b) => b[1] - a[1])
            .slice(0, 25)
            .map(([k, v]) => [k, Math.round(v)]),
        ),
      );
      // Each long task of the stream with the functions that spent its time (own time, top 4).
      let t2 = streamStart;
      const perTask = result.tasks
        .filter((task) => task.start + task.duration >= streamStart && task.duration > 50)
        .map((task) => ({ task, self: new Map() }));
      profile.samples.forEach((id, i) => {
        t2 += (dt[i] ?? 0) / 1000;
        const hit = perTask.find(({ task }) => t2 >= task.start && t2 <= task.start + task.duration);
        if (!hit) return;
        const f = byId.get(id).callFrame;
        const key = `${f.functionName || '(anon)'}@${f.url.split('/').pop()}:${f.columnNumber}`;
        hit.self.set(key, (hit.self.get(key) ?? 0) + (dt[i] ?? 0) / 1000);
      });
      for (const { task, self: own } of perTask) {
        console.log(
          '[profile task]',
          Math.round(task.start - streamStart),
          Math.round(task.duration),
          JSON.stringify(
            [...own]
              .sort((a, b) => b[1] - a[1])
              .slice(0, 4)
              .map(([k, v]) => [k, Math.round(v)]),
          ),
        );
      }
    }
    assert.match(await page.getByTestId('plan-assistant-message').textContent(), /word1999\./);
    assert.equal(await page.locator('[data-testid="plan-assistant-message"][data-streamed]').count(), 1);
    const during = result.tasks.filter((task) => task.start + task.duration >= streamStart).map((task) => task.duration);
    const worst = during.length ? Math.max(...during) : 0;
    console.log(
      '[bench] long tasks (start after stream, duration):',
      JSON.stringify(result.tasks.map((task) => [Math.round(task.start - streamStart), Math.round(task.duration)])),
    );
    const load = os.loadavg()[0].toFixed(1);
    console.log(
      `[bench] 2,000-token plan stream: ${during.length} long tasks, worst ${worst.toFixed(0)} ms, stream shown in ${result.elapsed.toFixed(0)} ms (load average ${load} on ${os.cpus().length} cores); anchor: no task over 50 ms`,
    );
  });

  t.test(
    'the guided first game answers its questions and plays the result; an uploaded asset goes with the build; a look opens the concept viewer and its still and a character picture go with the build; a cancelled run offers "Try again"; a run that never settles offers a way out',
    async (h) => {
      const guided = (key) => {
        localStorage.setItem('auth_token', key);
        localStorage.setItem('korvel_ab_overrides', JSON.stringify({ guided_creation_flow: 'guided_flow' }));
      };
      h.fixture.model.defaultUsage = { plan_chat_available: true, plan_chat_default: false };
      const { page } = await h.open('/onboarding/first-game', { init: { fn: guided, arg: SEED_KEY } });
      // The composer is the studio's prompt bar without pickers and without a draft of its own.
      const composer = page.getByTestId('first-game-composer');
      const prompt = composer.locator('textarea');
      const build = async (text) => {
        await prompt.fill(text);
        await page.getByRole('button', { name: 'Build my game' }).click();
      };
      // The commitment screen's three builders: the app's own avatar art, drawn from our origin.
      const faces = page.getByTestId('commitment-avatars').locator('img');
      await page.waitForFunction(
        () =>
          [...document.querySelectorAll('[data-testid="commitment-avatars"] img')].filter((img) => img.complete && img.naturalWidth > 0)
            .length === 3,
      );
      assert.deepEqual(
        await faces.evaluateAll((imgs) => imgs.map((img) => [img.dataset.avatar, new URL(img.src).origin === location.origin])),
        [
          ['112', true],
          ['127', true],
          ['139', true],
        ],
      );
      await page.getByRole('button', { name: "I'm ready" }).click();
      await page.locator('[data-fork="not_sure"]').click();
      await page.getByRole('button', { name: /Cozy kingdom builder/ }).click();
      assert.match(await prompt.inputValue(), /cozy medieval kingdom builder/);
      assert.equal(await composer.locator('[data-composer-part="prompt"]').getAttribute('data-pickers'), 'false');
      assert.equal(
        await composer.locator('[data-testid="asset-input"], [data-testid="use-my-games"], [data-testid="run-mode"]').count(),
        0,
      );
      assert.equal(await composer.getByTestId('voice-mode').count(), 1);
      // The agent stops to ask two things; the answers go on as the game's next run.
      const questions = [
        { question: 'Who rules the kingdom?', header: 'Ruler', options: ['A queen', 'A council'], default: 'A queen' },
        { question: 'How big is the map?', header: 'Map', options: ['Small', 'Large'] },
      ];
      // While it works, the progress card is the studio's live feed: the running step and the helper at work.
      const live = (message) => ({ message, type: 'tool_use', tool_name: 'Bash', status: 'in_progress' });
      const subagents = {
        banners: {
          key: 'banners',
          status: 'running',
          description: 'Draw the banners',
          current_action: 'Painting the crest',
          started_at: new Date().toISOString(),
        },
      };
      h.fixture.model.studio.script({
        steps: [live('Sketching the village'), live('Raising the walls'), live('Raising the walls')],
        outcome: 'awaiting_input',
        question: { questions },
        subagents,
      });
      await page.getByRole('button', { name: 'Build my game' }).click();
      await page.locator('[data-page="GuidedCreationPage"][data-step="creating"]').waitFor();
      const card = page.locator('[data-testid="first-game-progress"][data-status="in_progress"]');
      await card
        .getByTestId('work-line')
        .filter({ hasText: /Sketching the village|Raising the walls/ })
        .waitFor({ timeout: 30_000 });
      await card.getByTestId('feed-helper').filter({ hasText: 'Draw the banners' }).filter({ hasText: 'Painting the crest' }).waitFor();
      assert.equal(await page.getByTestId('first-game-progress').count(), 1);
      const asked = page.getByTestId('question-card');
      await asked.getByText('Who rules the kingdom?').waitFor({ timeout: 30_000 });
      await page.getByTestId('first-game-status').getByText('Waiting for your answer').waitFor();
      await asked.getByRole('button', { name: 'Next' }).click();
      await asked.getByRole('button', { name: 'Large' }).click();
      await asked.getByRole('button', { name: 'Submit answers' }).click();
      await page.locator('[data-result="done"]').waitFor({ timeout: 30_000 });
      const [generate] = h.fixture.requests({ method: 'POST', path: '/api/games/generate/' });
      assert.equal(generate.body.run_mode, 'agent');
      assert.equal(generate.body.plan_first, false);
      const [answered] = h.fixture.requests({ method: 'POST', path: '/api/games/*/continue/' });
      assert.equal(answered.body.prompt, 'Here are my answers to your questions:\nRuler: A queen\nMap: Large');
      assert.deepEqual([answered.body.run_mode, answered.body.plan_first, answered.body.auto_rebuild], ['agent', false, false]);
      // The finished game plays in its sandboxed frame on the play origin, which hears the
      // frame host and never the sign-in key.
      const frame = page.getByTestId('first-game-frame').locator('iframe');
      await frame.waitFor();
      const [src, sandbox] = await frame.evaluate((f) => [f.src, f.getAttribute('sandbox')]);
      assert.equal(new URL(src).origin, h.games.origin);
      assert.match(sandbox, /allow-scripts/);
      await waitUntil(() => h.games.messages('korvel-bootstrap').length > 0);
      assert.ok(!JSON.stringify(h.games.received).includes(SEED_KEY));
      await page.getByRole('button', { name: 'Continue in Studio' }).waitFor();
      const user = h.fixture.model.onboarding.get(1);
      assert.equal(user.answers.first_game_start, 'not_sure');
      assert.equal(user.answers.first_game_run_kind, 'build');

      // Try again from the result, then back to the fork: this time with an uploaded asset,
      // which goes with the build once its scan is clean.
      await page.getByRole('button', { name: 'Back' }).click();
      await page.locator('[data-step="prompt"]').getByRole('button', { name: 'Back' }).click();
      await page.locator('[data-fork="assets"]').click();
      await page
        .getByTestId('first-game-asset-input')
        .setInputFiles({ name: 'hero.png', mimeType: 'image/png', buffer: Buffer.from('89504e470d0a1a0a', 'hex') });
      await page.getByTestId('first-game-assets').locator('li[data-state="clean"]').getByText('Ready').waitFor({ timeout: 20_000 });
      h.fixture.model.studio.script({ steps: ['Reading your game'], outcome: 'cancelled' });
      await build('A tiny snake game');
      await page.locator('[data-result="failed"]').getByText('The run was cancelled.').waitFor({ timeout: 30_000 });
      const withAsset = h.fixture.requests({ method: 'POST', path: '/api/games/generate/' }).at(-1);
      const [uploaded] = h.fixture.model.uploads.assets;
      assert.deepEqual(withAsset.body.asset_ids, [uploaded.id]);
      await page.getByRole('button', { name: 'Try again' }).click();
      await page.locator('[data-step="assets"]').getByRole('button', { name: 'Back' }).click();

      // The image fork: a look opens the concept viewer; "Build game from image" seeds the
      // composer with its prompt and still, and the viewer closes. A character picture
      // uploads at once as "omni"; the still uploads as "style" on the start, and a failed
      // upload starts nothing.
      h.fixture.model.concepts = [
        {
          id: 5,
          prompt: 'Lantern canal: sail a lantern-lit canal town at night',
          src: '/logos/default-avatar.svg',
          still_url: '/logos/logo.png',
        },
        { id: 6, prompt: 'Moss tower: climb a tower overgrown with moss', src: '/logos/logo.png', still_url: null },
      ];
      await page.locator('[data-fork="image"]').click();
      await page.getByRole('button', { name: 'View this look' }).first().click();
      const viewer = page.getByTestId('concept-viewer');
      const viewerPrompt = viewer.getByTestId('concept-viewer-prompt');
      await viewerPrompt.getByText(/Lantern canal/).waitFor();
      await page.keyboard.press('ArrowRight');
      await viewerPrompt.getByText(/Moss tower/).waitFor();
      assert.equal(await viewer.getByRole('option', { selected: true }).count(), 1);
      await page.keyboard.press('ArrowLeft');
      await viewerPrompt.getByText(/Lantern canal/).waitFor();
      await h.screenshot(page, 'guided-concept-viewer');
      await viewer.getByRole('button', { name: 'Build game from image' }).click();
      await viewer.waitFor({ state: 'detached' });
      const composerPrompt = page.getByTestId('concept-composer-prompt');
      assert.match(await composerPrompt.inputValue(), /^Lantern canal/);
      assert.match(
        await page.locator('[data-reference-zone="style"] img').getAttribute('src'),
        /^http:\/\/127\.0\.0\.1:\d+\/logos\/logo\.png$/,
      );
      assert.equal(await page.getByRole('button', { name: 'View this look', pressed: true }).count(), 1);
      await page
        .getByTestId('reference-input-character')
        .setInputFiles({ name: 'hero.png', mimeType: 'image/png', buffer: Buffer.from(ONE_PIXEL_PNG, 'base64') });
      await page.locator('[data-reference-zone="character"][data-uploaded]').waitFor({ timeout: 20_000 });
      await h.screenshot(page, 'guided-concept-composer');
      const starts = h.fixture.requests({ method: 'POST', path: '/api/games/generate/' }).length;
      h.fixture.script({
        method: 'POST',
        path: '/api/games/upload-reference-image/',
        status: 422,
        body: { error: 'Image could not be read.' },
      });
      await composerPrompt.fill('A game that never finishes');
      await page.getByRole('button', { name: 'Create game' }).click();
      await page.getByText("Couldn't prepare your image. Try again.").waitFor();
      await page.getByRole('button', { name: 'Create game' }).and(page.locator(':not([disabled])')).waitFor();
      assert.equal(h.fixture.requests({ method: 'POST', path: '/api/games/generate/' }).length, starts);
      assert.equal(await page.locator('[data-page="GuidedCreationPage"]').getAttribute('data-step'), 'image');
      h.fixture.model.studio.script({ steps: Array.from({ length: 500 }, (_, i) => `Step ${i}`) });
      h.fixture.script({ method: 'GET', path: '/api/games/:id/studio-poll/', status: 500, times: 0 });
      await page.getByRole('button', { name: 'Create game' }).click();
      await page.locator('[data-result="failed"]').waitFor({ timeout: 40_000 });
      const fromLook = h.fixture.requests({ method: 'POST', path: '/api/games/generate/' }).at(-1);
      assert.equal(fromLook.body.prompt, 'A game that never finishes');
      const references = h.fixture.model.uploads.referenceImages;
      assert.deepEqual(
        references.map((r) => r.type),
        ['omni', 'style'],
      );
      assert.deepEqual(fromLook.body.style_reference_urls, ['https://play.korvel.example/references/style-2.webp']);
      assert.equal(fromLook.body.omni_reference_url, 'https://play.korvel.example/references/omni-1.webp');
      const games = h.fixture.model.games.filter((g) => g.owner_id === 1).map((g) => g.id);
      await page.getByRole('button', { name: 'Open in Studio' }).click();
      await waitPath(page, `/studio/${Math.max(...games)}`);
    },
  );

  t.test('a plan address that is not a plan id is a local not-found with no request', async (h) => {
    const { page } = await signedIn(h, '/plan/12abc');
    await page
      .getByText(/not found|doesn.t exist|couldn.t find/i)
      .first()
      .waitFor();
    assert.equal(h.fixture.requests({ path: '/api/plans/*' }).length, 0);
  });

  t.test('the new-game prompt is kept as a draft across a reload and cleared once sent, with its character reference', async (h) => {
    const { page } = await h.open('/create', { init: { fn: (key) => localStorage.setItem('auth_token', key), arg: SEED_KEY } });
    const prompt = page.getByTestId('new-game-prompt');
    // Empty, the box types an example as its placeholder and offers the microphone.
    await page.waitForFunction(() =>
      /^Ask Korvel to \S/.test(document.querySelector('[data-testid="new-game-prompt"]')?.placeholder ?? ''),
    );
    await page.getByRole('button', { name: 'Voice mode' }).waitFor();
    assert.equal(await page.getByTestId('new-game-submit').count(), 0);
    await prompt.fill('A lighthouse keeper game');
    await page.reload();
    await page.getByTestId('new-game-prompt').and(page.locator(':not([disabled])')).waitFor({ timeout: 20_000 });
    assert.equal(await prompt.inputValue(), 'A lighthouse keeper game');
    const submit = page.getByTestId('new-game-submit');
    assert.equal(await submit.innerText(), 'Create game');
    await page.getByTestId('run-mode').selectOption('plan');
    await page.locator('[data-testid="new-game-submit"][data-mode="plan"]').waitFor();
    assert.equal(await submit.innerText(), 'Draft plan');
    await page.getByTestId('run-mode').selectOption('agent');
    await page
      .getByTestId('omni-input')
      .setInputFiles({ name: 'keeper.png', mimeType: 'image/png', buffer: Buffer.from(ONE_PIXEL_PNG, 'base64') });
    await page.locator('[data-testid="reference-chip"][data-status="done"]').waitFor({ timeout: 20_000 });
    await page.locator('[data-testid="new-game-submit"][data-mode="agent"]:not([disabled])').click();
    await waitPath(page, /^\/studio\/\d+$/);
    assert.equal(await page.evaluate(() => localStorage.getItem('dashboard-input-draft')), null);
    await waitUntil(() => h.fixture.requests({ method: 'POST', path: '/api/games/generate/' }).length === 1);
    const [generate] = h.fixture.requests({ method: 'POST', path: '/api/games/generate/' });
    assert.match(generate.body.omni_reference_url, /^https?:/);
  });
}
