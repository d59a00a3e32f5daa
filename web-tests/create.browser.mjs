// The road of a new user to a first game: sign-up, onboarding, the create home and a
// prompt handed to the studio once; the create home's draft and what other pages hand it.
import assert from 'node:assert/strict';
import os from 'node:os';
import { SEED_KEY } from './fixture-server/fixture.mjs';
import { ONE_PIXEL_PNG, submitRegistration, waitFor, waitPath } from './harness/waits.mjs';
import { assertAccessible } from './harness/axe.mjs';

const waitUntil = (test, timeout = 20_000) => waitFor(test, 'the condition', timeout);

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

  t.test('the new-game prompt is kept as a draft across a reload and cleared once sent, with its character reference', async (h) => {
    const { page } = await h.open('/create', { init: { fn: (key) => localStorage.setItem('auth_token', key), arg: SEED_KEY } });
    const prompt = page.getByTestId('new-game-prompt');
    // Empty, the box types an example as its placeholder and offers the microphone.
    await page.waitForFunction(() =>
      /^Ask Korvel to \S/.test(document.querySelector('[data-testid="new-game-prompt"]')?.placeholder ?? ''),
    );
    await page.getByRole('button', { name: 'Voice mode' }).waitFor();
    assert.equal(await page.getByTestId('new-game-submit').count(), 0);
    await assertAccessible(page, 'the create page');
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

  t.test("the create band's uploaded references and assets are taken in by the create home and go with its prompt", async (h) => {
    const { page } = await h.open('/create', { init: { fn: (key) => localStorage.setItem('auth_token', key), arg: SEED_KEY } });
    await page.getByTestId('new-game-prompt').and(page.locator(':not([disabled])')).waitFor({ timeout: 20_000 });
    const look = `${h.site.origin}/logos/logo.png`;
    const hero = `${h.site.origin}/logos/default-avatar.svg`;
    // What the band leaves in the history entry when it opens the create home.
    const band = { prompt: 'A canal town at dusk', runMode: 'agent', planFirst: false, styleRefs: [look], omniRef: hero, assetIds: [41] };
    await page.evaluate((usr) => history.replaceState({ usr, key: 'band', idx: 0 }, '', '/create'), band);
    await page.reload();
    await page.getByTestId('handed-style').waitFor({ timeout: 20_000 });
    await page.getByTestId('handed-omni').waitFor();
    await page.getByTestId('handed-asset').waitFor();
    assert.equal(await page.getByTestId('new-game-prompt').inputValue(), 'A canal town at dusk');
    await page.locator('[data-testid="new-game-submit"][data-mode="agent"]:not([disabled])').click();
    await waitPath(page, /^\/studio\/\d+$/);
    await waitUntil(() => h.fixture.requests({ method: 'POST', path: '/api/games/generate/' }).length === 1);
    const [generate] = h.fixture.requests({ method: 'POST', path: '/api/games/generate/' });
    assert.deepEqual(generate.body.style_reference_urls, [look]);
    assert.equal(generate.body.omni_reference_url, hero);
    assert.deepEqual(generate.body.asset_ids, [41]);
  });
}
