// The guided first game: its questions, a look from the concept viewer and a character
// picture going with the build, an uploaded asset, a cancelled run and one that never settles.
import assert from 'node:assert/strict';
import { SEED_KEY } from './fixture-server/fixture.mjs';
import { ONE_PIXEL_PNG, waitFor, waitPath } from './harness/waits.mjs';

const waitUntil = (test, timeout = 20_000) => waitFor(test, 'the condition', timeout);

export default function guidedFirstGameSuite(t) {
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
      // Two arrows back to back: the second lands before the first one's scroll has moved
      // the strip; once the strip rests, the first look is still the one shown and chosen.
      await page.evaluate(async () => {
        window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true, cancelable: true }));
        await new Promise((rendered) => setTimeout(rendered, 0));
        window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true, cancelable: true }));
      });
      await page.waitForFunction(
        () =>
          new Promise((done) => {
            const strip = document.querySelector('[data-testid="concept-viewer"] [role="listbox"]');
            const first = strip.scrollLeft;
            setTimeout(() => done(strip.scrollLeft === first), 600);
          }),
        null,
        { timeout: 10_000 },
      );
      assert.match(await viewerPrompt.textContent(), /Lantern canal/);
      assert.equal(await viewer.getAttribute('data-index'), '0');
      const offCentre = await viewer.evaluate((el) => {
        const strip = el.querySelector('[role="listbox"]').getBoundingClientRect();
        const chosen = el.querySelector('[role="option"][aria-selected="true"]').getBoundingClientRect();
        return Math.abs(chosen.left + chosen.width / 2 - (strip.left + strip.width / 2));
      });
      assert.ok(offCentre <= 2, `the chosen thumbnail rests in the strip's centre (off by ${offCentre} px)`);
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
}
