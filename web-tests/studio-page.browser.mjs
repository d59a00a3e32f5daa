// The studio page against the fixture: chat, preview and code in one layout; tabs and
// the manage pane never reload the running game; the plan view and the store place; a
// new build reloads the game; the in-game prompt sends over the game; the phone layout.
import assert from 'node:assert/strict';
import { assertAccessible } from './harness/axe.mjs';
import { ROOT } from './harness/harness.mjs';
import { SIGNED_IN, settledBox, waitFor } from './harness/waits.mjs';
import { startCloud } from './sync-rig/cloud.mjs';

const signedIn = SIGNED_IN;

/** Loads of the studio's build pages in the game server, in order. */
const buildLoads = (h) => h.games.received.filter((r) => r.loaded && /^\/(moon-miner|game-101)\//.test(r.page));
const query = (load) => Object.fromEntries(new URLSearchParams(load.search));

// A desktop bridge that knows no workspace folder yet: the code pane shows the first-run card.
const noWorkspaceYet = () => {
  window.__KORVEL_INTERNALS__ = {
    invoke: (cmd) => (cmd === 'get_workspace_root' ? Promise.resolve(null) : Promise.reject(`command ${cmd} not found`)),
    listen: () => Promise.resolve(() => {}),
  };
};

/** What spills out of its box in the studio: the page, the prompt's tools, the first-run card. */
function layoutFaults() {
  const faults = [];
  const box = (el) => el.getBoundingClientRect();
  const inside = (a, b) => a.left >= b.left - 1 && a.right <= b.right + 1 && a.top >= b.top - 1 && a.bottom <= b.bottom + 1;
  if (document.documentElement.scrollWidth > innerWidth + 1) faults.push(`the page is ${document.documentElement.scrollWidth}px wide`);
  const chat = document.querySelector('[data-testid="studio-chat"]');
  const toolbar = document.querySelector('[data-testid="prompt-toolbar"]');
  if (chat && toolbar && box(chat).width > 0) {
    for (const control of toolbar.querySelectorAll('button, select')) {
      if (!inside(box(control), box(chat)))
        faults.push(`"${control.textContent || control.getAttribute('aria-label')}" leaves the chat column`);
      const lines = box(control).height / parseFloat(getComputedStyle(control).lineHeight || '16');
      if (lines > 2.2) faults.push(`"${control.textContent}" wraps onto ${Math.round(lines)} lines`);
    }
  }
  const card = document.querySelector('[data-testid="workspace-setup"]');
  if (card) {
    const heading = card.querySelector('h2');
    const size = parseFloat(getComputedStyle(heading).fontSize);
    if (size > 24) faults.push(`the first-run heading is ${size}px`);
    for (const el of card.querySelectorAll('h2, p, button')) {
      if (!inside(box(el), box(card)) && card.scrollTop === 0 && box(el).top < box(card).top)
        faults.push(`"${el.textContent}" is cut at the top`);
    }
    if (card.scrollWidth > card.clientWidth + 1) faults.push('the first-run card is wider than its pane');
  }
  return faults;
}

export default function studioPage(t) {
  t.test('chat, preview and code; tabs and the manage pane leave the game running', async (h) => {
    const { page } = await h.open('/studio/101', signedIn);
    await page.getByTestId('studio-chat-column').waitFor();
    assert.equal(await page.getByTestId('studio-game-name').innerText(), 'Moon Miner');
    await page.getByTestId('studio-chat').getByText('Make a game about mining on the moon').waitFor();
    await waitFor(() => buildLoads(h).length === 1, 'the build in the preview');
    assert.deepEqual(query(buildLoads(h)[0]), { iframe: '0', refresh: '0' });
    await page.getByTestId('preview-loading').waitFor({ state: 'detached' });
    assert.equal(await page.title(), 'Studio | Korvel');
    assert.equal(await page.locator('[data-screen="studio.editor"]').count(), 1);
    await assertAccessible(page, 'the studio');
    // The sound reaches the running game.
    await waitFor(() => h.games.messages('set-volume').length >= 1, 'the volume sent to the game');

    // Manage, then Code: the code slot fills the pane; the game is silenced, not reloaded.
    await page.getByRole('radio', { name: 'Manage' }).click();
    await page.waitForURL(/manage=overview/);
    await page.getByTestId('manage-pane').getByRole('heading', { name: 'Overview' }).waitFor();
    await assertAccessible(page, 'the studio with its manage pane');
    await page.getByTestId('manage-nav').getByRole('button', { name: 'Code' }).click();
    await page.waitForURL(/manage=code/);
    await page.getByTestId('code-workspace').waitFor();
    await waitFor(() => h.games.messages('set-muted').some((m) => m.data.muted === true), 'the hidden game muted');
    await page.getByTestId('manage-nav').getByRole('button', { name: 'Versions' }).click();
    await page.waitForURL(/manage=versions/);
    // Closing goes back over the one entry the pane pushed.
    await page.getByRole('radio', { name: 'Build' }).click();
    await waitFor(async () => !(await page.evaluate(() => location.search)).includes('manage'), 'the pane closed');
    await page.waitForTimeout(300);
    assert.equal(buildLoads(h).length, 1, 'the pane and its tools never reloaded the game');
    await page.goBack();
    await waitFor(async () => new URL(page.url()).pathname !== '/studio/101', 'back leaves the studio (nothing else was pushed)');
    await page.goForward();
    await page.getByTestId('game-preview').waitFor();
    // ?tab=code opens the code tool in the pane and leaves the address.
    await page.evaluate(() => {
      history.pushState(null, '', '/studio/101?tab=code');
      dispatchEvent(new PopStateEvent('popstate'));
    });
    await page.waitForURL(/manage=code/);
    assert.ok(!page.url().includes('tab='));
    await page.getByTestId('code-workspace').waitFor();
    await h.screenshot(page, 'studio-page-manage-code');
    await page.getByRole('radio', { name: 'Build' }).click();
    await waitFor(async () => !(await page.evaluate(() => location.search)).includes('manage'), 'the pane closed again');
    await h.screenshot(page, 'studio-page-desktop');
  });

  t.test('the plan view: a plan opens over the game from the chat, is approved, and the next plan shows its build preview', async (h) => {
    const studio = h.fixture.model.studio;
    studio.playThrough(101, 'Plan a moon base first', {
      steps: ['Reading your game'],
      outcome: 'awaiting_approval',
      plan: { content: '## Moon base\n\n- Dig **three** tunnels\n- [Dodge](javascript:alert(1)) meteors' },
    });
    const poster = `${h.site.origin}/logos/logo.png`;
    const model = `${h.games.origin}/play/moon-miner/assets/characters/miner.glb`;
    studio.script({
      steps: ['Reading your game', 'Listing the assets'],
      outcome: 'awaiting_approval',
      plan: {
        content: 'Moon base, with art',
        preview: {
          genre: 'Mining',
          world_size: 'Small',
          platform: 'Web',
          version: '1.0',
          assets: [
            { name: 'title_poster.png', type: 'image', url: poster },
            { name: 'drill.glb', type: 'prop', url: model },
            { name: 'miner.glb', type: 'character', url: model },
            { name: 'theme.mp3', type: 'audio', url: `${h.games.origin}/play/moon-miner/assets/audio/theme.mp3` },
          ],
        },
      },
    });
    const { page } = await h.open('/studio/101', signedIn);
    await waitFor(() => buildLoads(h).length === 1, 'the build in the preview');
    await page.getByTestId('studio-chat').getByRole('button', { name: 'View plan' }).click();
    const view = page.getByTestId('plan-view');
    await view.getByRole('heading', { name: 'Your game plan' }).waitFor();
    await view.getByText('Review the plan, tweak it in chat, then build.').waitFor();
    assert.equal(await view.getByRole('heading', { name: 'Moon base' }).count(), 1);
    assert.equal(await view.locator('strong').innerText(), 'three');
    // Model text never carries a script link: the words stay, the link goes.
    assert.equal(await view.locator('a').count(), 0);
    await view.getByText('Dodge meteors').waitFor();
    assert.equal(await page.getByTestId('game-preview-slot').getAttribute('aria-hidden'), 'true');

    await view.getByRole('button', { name: 'Approve & Build' }).click();
    await view.getByRole('button', { name: 'Plan approved — generating' }).waitFor();
    assert.equal(await view.getByRole('button', { name: 'Plan approved — generating' }).isDisabled(), true);
    await view.getByText('Approved · the engine is now generating your game.').waitFor();
    await waitFor(() => h.fixture.requests({ method: 'POST', path: '/api/games/101/continue/' }).length === 1, 'the approval sent');
    const [approval] = h.fixture.requests({ method: 'POST', path: '/api/games/101/continue/' });
    assert.equal(approval.body.prompt, 'The user has approved the plan. Start building.');

    // The run ends with a new plan that carries the game it would build.
    await view.getByRole('heading', { name: 'Your game, ready to build' }).waitFor();
    assert.deepEqual(await view.getByTestId('plan-facts').locator('dt').allInnerTexts(), ['Genre', 'World', 'Platform', 'Version']);
    assert.equal(await view.getByTestId('plan-hero').getAttribute('src'), poster);
    assert.deepEqual(await view.locator('[data-testid="plan-asset-group"]').evaluateAll((els) => els.map((e) => e.dataset.group)), [
      'character',
      'prop',
      'image',
      'audio',
    ]);
    assert.equal(await view.getByTestId('plan-asset-total').innerText(), '4');
    assert.equal(await view.getByRole('button', { name: 'Approve & Build' }).isEnabled(), true);
    await view.locator('[data-group="image"]').getByTestId('plan-asset').click();
    const dialog = page.getByRole('dialog', { name: 'title_poster.png' });
    await dialog.getByTestId('image-preview').getByRole('img', { name: 'title_poster.png' }).waitFor();
    await h.screenshot(page, 'studio-plan-view');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await h.screenshot(page, 'studio-plan-preview');

    await view.getByRole('button', { name: 'Back to game' }).click();
    await view.waitFor({ state: 'detached' });
    assert.equal(await page.getByTestId('game-preview-slot').getAttribute('aria-hidden'), null);
    assert.equal(buildLoads(h).length, 1, 'the plan view never reloaded the game');
  });

  t.test("the store place previews the site's store page and reloads it on Refresh", async (h) => {
    const { page } = await h.open('/studio/101?manage=store', signedIn);
    const pane = page.getByTestId('manage-pane');
    const storeUrl = `${h.site.origin}/game/moon-miner`;
    assert.equal(await pane.getByRole('link', { name: 'Open store page' }).getAttribute('href'), storeUrl);
    // A pane narrower than the side-by-side width offers the preview in a sheet.
    await pane.getByRole('button', { name: 'Preview' }).click();
    const preview = page.getByRole('dialog', { name: 'Store page preview' }).getByTestId('store-preview');
    const frame = preview.locator('iframe[title="Store page preview"]');
    assert.equal(await frame.getAttribute('src'), storeUrl);
    await preview.locator('[aria-busy="true"]').waitFor({ state: 'detached' });
    const store = await frame.elementHandle().then((el) => el.contentFrame());
    await store.locator('#root').waitFor({ state: 'attached' });
    assert.equal(new URL(store.url()).pathname, '/game/moon-miner');
    // Refresh loads a new frame: the skeleton shows again until it has loaded.
    await store.evaluate(() => (window.__seenBefore = true));
    await preview.getByRole('button', { name: 'Refresh' }).click();
    await preview.locator('[aria-busy="true"]').waitFor({ state: 'detached' });
    const again = await frame.elementHandle().then((el) => el.contentFrame());
    assert.equal(await again.evaluate(() => window.__seenBefore === true), false);
    assert.equal(buildLoads(h).length, 1, 'the store preview never reloads the game');
  });

  t.test('game chat: the drawer opens over the game, keeps its width, and closes on leaving the game tab', async (h) => {
    h.fixture.model.playFeatures = { player_shell: true, game_chat: true };
    h.fixture.model.games.find((g) => g.id === 101).public_id = 'moon-miner-7f3a';
    const { page } = await h.open('/studio/101', signedIn);
    await waitFor(() => buildLoads(h).length === 1, 'the build');
    const toggle = page.getByTestId('game-preview').getByRole('button', { name: 'Game chat' });
    await toggle.click();
    const drawer = page.locator('aside[aria-label="Game chat"][data-side-drawer="open"]');
    await drawer.waitFor();
    assert.equal(
      await page.getByTestId('game-preview').getByRole('button', { name: 'Hide game chat' }).getAttribute('aria-pressed'),
      'true',
    );
    assert.equal(Math.round((await drawer.boundingBox()).width), 360);
    // It lies over the frame: the preview header and the page's header stay usable.
    const header = await page.getByTestId('preview-header').boundingBox();
    assert.ok((await drawer.boundingBox()).y >= header.y + header.height - 1, 'the drawer starts below the preview header');
    // Dragging the edge 120 px to the left widens it; the game ignores the pointer meanwhile.
    await settledBox(drawer, 'the drawer to finish sliding in');
    const edge = await drawer.getByRole('separator').boundingBox();
    const x = edge.x + edge.width / 2;
    const y = edge.y + edge.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x - 60, y);
    assert.equal(await page.getByTestId('preview-frame').evaluate((f) => getComputedStyle(f).pointerEvents), 'none');
    await page.mouse.move(x - 120, y);
    await page.mouse.up();
    assert.equal(Math.round((await drawer.boundingBox()).width), 480);
    assert.equal(await page.evaluate(() => localStorage.getItem('korvel_studio_game_chat_width')), '480');
    // Leaving the game tab closes it; coming back it opens at the width it had.
    await page.getByRole('radio', { name: 'Manage' }).click();
    await page.waitForURL(/manage=overview/);
    await page.locator('aside[aria-label="Game chat"][data-side-drawer="open"]').waitFor({ state: 'detached' });
    await page.getByRole('radio', { name: 'Build' }).click();
    await toggle.click();
    await drawer.waitFor();
    assert.equal(Math.round((await settledBox(drawer, 'the drawer to slide in again')).width), 480);
    await h.screenshot(page, 'studio-game-chat-drawer');
    await page.getByTestId('game-preview').getByRole('button', { name: 'Hide game chat' }).click();
    await drawer.waitFor({ state: 'detached' });
    assert.equal(buildLoads(h).length, 1, 'the drawer never reloads the game');
  });

  t.test('a finished run shows its build at once; Reload game reloads the same build', async (h) => {
    const { page } = await h.open('/studio/101', signedIn);
    await waitFor(() => buildLoads(h).length === 1, 'the first build');
    await page.getByLabel('Message the agent').fill('Add a boss fight');
    await page.getByLabel('Message the agent').press('Enter');
    await waitFor(() => buildLoads(h).length === 2, 'the new build loaded', 30_000);
    const second = buildLoads(h)[1];
    assert.match(second.page, /^\/game-101\//);
    assert.deepEqual(query(second), { iframe: '1', refresh: '0' });
    await page.getByRole('button', { name: 'Reload game' }).click();
    await waitFor(() => buildLoads(h).length === 3, 'the reload');
    assert.equal(buildLoads(h)[2].page, second.page);
    assert.deepEqual(query(buildLoads(h)[2]), { iframe: '1', refresh: '1' });
  });

  t.test('"/" over the game opens the in-game prompt, which sends and follows the run', async (h) => {
    const { page } = await h.open('/studio/101', signedIn);
    await waitFor(() => buildLoads(h).length === 1, 'the build');
    await page.getByRole('button', { name: 'Collapse chat' }).click();
    await page.getByTestId('prompt-pill').waitFor();
    await page.locator('body').click({ position: { x: 5, y: 5 } });
    await page.keyboard.press('/');
    const box = page.getByRole('dialog', { name: 'Ask for a change' });
    await box.waitFor();
    await box.getByRole('textbox').fill('Make the ore glow');
    await box.getByRole('textbox').press('Enter');
    await waitFor(() => h.fixture.requests({ method: 'POST', path: '/api/games/101/continue/' }).length === 1, 'the continue request');
    const [sent] = h.fixture.requests({ method: 'POST', path: '/api/games/101/continue/' });
    assert.equal(sent.body.prompt, 'Make the ore glow');
    assert.equal(sent.body.run_mode, 'agent');
    await page.locator('[data-testid="prompt-chip"][data-phase="working"]').waitFor();
    await page.locator('[data-testid="prompt-chip"][data-phase="done"]').waitFor({ timeout: 25_000 });
    await h.screenshot(page, 'studio-page-in-game-prompt');
  });

  t.test('the phone layout: chat first, then the game, then manage over both', async (h) => {
    const { page } = await h.open('/studio/101', { ...signedIn, contextOptions: { viewport: { width: 390, height: 800 } } });
    await page.getByTestId('studio-chat-column').waitFor();
    const tabs = page.getByTestId('phone-tabs');
    assert.equal(await tabs.getByRole('tab', { name: 'Chat' }).getAttribute('aria-selected'), 'true');
    await tabs.getByRole('tab', { name: 'Game' }).click();
    await page.getByTestId('game-preview').waitFor({ state: 'visible' });
    assert.equal(await page.getByTestId('studio-chat-column').isVisible(), false);
    await waitFor(() => h.games.messages('set-muted').some((m) => m.data.muted === false), 'the visible game unmuted');
    await tabs.getByRole('tab', { name: 'Manage' }).click();
    const overlay = page.getByTestId('phone-manage');
    await overlay.getByRole('button', { name: 'Who can play' }).waitFor();
    assert.equal(await overlay.getByRole('button', { name: 'Code' }).count(), 0);
    await overlay.getByRole('button', { name: 'Who can play' }).click();
    await page.waitForURL(/manage=who/);
    await overlay.getByRole('button', { name: 'Manage' }).click();
    await overlay.getByRole('button', { name: 'Numbers' }).waitFor();
    await h.screenshot(page, 'studio-page-phone-manage');
    await tabs.getByRole('tab', { name: 'Chat' }).click();
    await page.getByTestId('studio-chat-column').waitFor({ state: 'visible' });
    assert.equal(buildLoads(h).length, 1, 'switching sections never reloads the game');
  });

  t.test("Play plays one's own unpublished game and history back returns to the studio; unsaved code plays over the studio", async (h) => {
    // The studio's game is not public: its record answers to its owner alone.
    h.fixture.model.game('101').is_public = false;
    const cloud = await startCloud({ root: ROOT, files: { 'src/main.js': 'console.log("mine");\n' }, name: 'Moon Miner' });
    h.fixture.model.syncUrls.set('101', cloud.wsUrl);
    try {
      const { page } = await h.open('/studio/101', signedIn);
      await waitFor(() => buildLoads(h).length === 1, 'the build in the preview');
      const play = page.getByTestId('studio-play');
      await play.click();
      await page.waitForURL(/\/play\/101$/);
      await waitFor(() => buildLoads(h).length === 2, 'the build in the player');
      await page.getByTestId('player-veil').waitFor({ state: 'detached' });
      assert.equal(await page.getByTestId('player-not-found').count(), 0);
      await assertAccessible(page, "the player of one's own game");
      await page.goBack();
      await page.waitForURL(/\/studio\/101$/);
      await page.getByTestId('studio-layout').waitFor();

      // An unsaved edit: Play must not leave the page, so the player covers the studio.
      await page.getByRole('radio', { name: 'Manage' }).click();
      await page.getByTestId('manage-nav').getByRole('button', { name: 'Code' }).click();
      await page.getByTestId('code-workspace').waitFor();
      await page.locator('[data-folder="src"]').click();
      await page.locator('[data-file="src/main.js"]').click();
      await page.locator('.monaco-editor .view-line').first().waitFor();
      await page.evaluate(() => {
        const editor = window.__KORVEL_EDITOR__;
        editor.focus();
        editor.setPosition({ lineNumber: 1, column: 1 });
      });
      await page.keyboard.type('// more\n');
      await page.getByText('Unsaved changes').waitFor();
      const loads = buildLoads(h).length;
      await play.click();
      const player = page.getByTestId('studio-player');
      await player.waitFor();
      await waitFor(() => buildLoads(h).length === loads + 1, 'the build in the player over the studio');
      assert.match(new URL(page.url()).pathname, /^\/studio\/101$/, 'the studio stays the page');
      await h.screenshot(page, 'studio-page-player-over-studio');
      await player.getByRole('button', { name: 'Korvel menu' }).click();
      await player.getByRole('button', { name: 'Back to editing' }).click();
      await player.waitFor({ state: 'detached' });
      await page.getByText('Unsaved changes').waitFor();
    } finally {
      await cloud.close();
    }
  });

  t.test('at 1400×900, 1280×800 and a phone width the prompt bar fits, and on the wider two the first-run card', async (h) => {
    for (const [width, height] of [
      [1400, 900],
      [1280, 800],
      [390, 844],
    ]) {
      const { page, context } = await h.open(null, { ...signedIn, contextOptions: { viewport: { width, height } } });
      await context.addInitScript(noWorkspaceYet);
      await page.goto(`${h.site.origin}/studio/101`);
      await page.getByTestId('prompt-toolbar').waitFor();
      await page.getByTestId('use-my-games').waitFor();
      assert.deepEqual(await page.evaluate(layoutFaults), [], `the studio at ${width}×${height}`);
      await h.screenshot(page, `studio-page-fit-${width}`);
      // Phones offer no code place, so the card only shows on the wider two.
      if (width <= 768) {
        await context.close();
        continue;
      }
      await page.getByRole('radio', { name: 'Manage' }).click();
      await page.getByTestId('manage-nav').getByRole('button', { name: 'Code' }).click();
      await page.getByTestId('workspace-setup').waitFor();
      assert.deepEqual(await page.evaluate(layoutFaults), [], `the first-run card at ${width}×${height}`);
      await h.screenshot(page, `studio-page-workspace-card-${width}`);
      await context.close();
    }
  });

  t.test('a game in the preview can neither send the studio away nor open a window', async (h) => {
    const { page, context } = await h.open('/studio/101', signedIn);
    await waitFor(() => buildLoads(h).length === 1, 'the build');
    await page.getByTestId('preview-loading').waitFor({ state: 'detached' });
    const popups = [];
    context.on('page', (p) => popups.push(p.url()));
    const frameEl = page.getByTestId('preview-frame');
    assert.equal(await frameEl.getAttribute('sandbox'), 'allow-scripts allow-modals allow-same-origin allow-forms allow-pointer-lock');
    const game = page.frames().find((f) => /\/(moon-miner|game-101)\//.test(new URL(f.url()).pathname));
    // A click inside the game gives it the user activation a navigation or a popup would need.
    await frameEl.click();
    const away = `${h.thirdParty.origin}/away.html`;
    const tried = await game.evaluate((to) => {
      const opened = window.open(to, '_blank');
      let topNavigation = 'allowed';
      try {
        window.top.location.href = to;
      } catch {
        topNavigation = 'refused';
      }
      return { opened: opened !== null, topNavigation };
    }, away);
    assert.deepEqual(tried, { opened: false, topNavigation: 'refused' });
    await page.getByTestId('game-preview').waitFor();
    assert.equal(new URL(page.url()).pathname, '/studio/101');
    assert.deepEqual(popups, []);
  });

  t.test('a 3000×1000 screenshot of the game goes into the prompt as a 1500×500 JPEG', async (h) => {
    const { page } = await h.open('/studio/101', signedIn);
    await waitFor(() => buildLoads(h).length === 1, 'the build');
    await page.getByTestId('preview-loading').waitFor({ state: 'detached' });
    const game = page.frames().find((f) => /\/(moon-miner|game-101)\//.test(new URL(f.url()).pathname));
    await game.evaluate(() => (window.korvelTest.screenshotSize = [3000, 1000]));
    await page.getByRole('button', { name: 'Capture screenshot' }).click();
    const shot = page.getByTestId('attachments').locator('img');
    await shot.waitFor();
    // What the prompt will carry: the picture as the tray holds it, before its upload.
    const { type, size } = await shot.evaluate(async (img) => {
      const blob = await (await fetch(img.src)).blob();
      const bitmap = await createImageBitmap(blob);
      return { type: blob.type, size: [bitmap.width, bitmap.height] };
    });
    assert.equal(type, 'image/jpeg');
    assert.deepEqual(size, [1500, 500]);
  });
}
