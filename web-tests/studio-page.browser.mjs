// The studio page against the fixture: chat, preview and code in one layout; tabs and
// the manage pane never reload the running game; a new build reloads it; the in-game
// prompt sends over the game; the phone layout.
import assert from 'node:assert/strict';
import http from 'node:http';
import { WebSocketServer } from 'ws';
import { SIGNED_IN, settledBox, waitFor } from './harness/waits.mjs';

const signedIn = SIGNED_IN;

/** Loads of the studio's build pages in the game server, in order. */
const buildLoads = (h) => h.games.received.filter((r) => r.loaded && /^\/(moon-miner|game-101)\//.test(r.page));
const query = (load) => Object.fromEntries(new URLSearchParams(load.search));

/**
 * One loopback port standing in for the game's engine and its sync server: the engine
 * serves `files` under /play/<engine name>/, the socket answers a subscribe with their list.
 */
async function engineStandIn(engineName, files) {
  const prefix = `/play/${encodeURIComponent(engineName)}/`;
  const server = http.createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.startsWith(decodeURIComponent(prefix)) ? files[path.slice(decodeURIComponent(prefix).length)] : undefined;
    if (file === undefined) return res.writeHead(404).end();
    res.writeHead(200, { 'access-control-allow-origin': '*', 'content-type': 'text/plain; charset=utf-8' }).end(file);
  });
  const sockets = new WebSocketServer({ server });
  sockets.on('connection', (ws) =>
    ws.on('message', (data) => {
      if (JSON.parse(String(data)).type !== 'subscribe') return;
      ws.send(JSON.stringify({ type: 'snapshot_start' }));
      for (const [path, content] of Object.entries(files)) {
        ws.send(JSON.stringify({ type: 'snapshot_entry', path, size: content.length, content_hash: `h-${path}`, mtime: 1 }));
      }
      ws.send(JSON.stringify({ type: 'snapshot_complete' }));
    }),
  );
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    wsUrl: `ws://127.0.0.1:${server.address().port}/api/sync/ws`,
    close: () =>
      new Promise((resolve) => {
        for (const ws of sockets.clients) ws.terminate();
        sockets.close();
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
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
    // The sound reaches the running game.
    await waitFor(() => h.games.messages('set-volume').length >= 1, 'the volume sent to the game');

    // Manage, then Code: the code slot fills the pane; the game is silenced, not reloaded.
    await page.getByRole('radio', { name: 'Manage' }).click();
    await page.waitForURL(/manage=overview/);
    await page.getByTestId('manage-pane').getByRole('heading', { name: 'Overview' }).waitFor();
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

  t.test("the media kit shows the game's promotion files by section from its engine", async (h) => {
    const engine = await engineStandIn('Moon Miner', {
      'assets/media/trailers/teaser.mp4': '',
      'assets/trailers/first-look.webm': '',
      'assets/media/brand/logo.png': '',
      'assets/media/copy/pitch.md': 'Dig deep. Dodge meteors.',
      'assets/media/copy/posts.txt': 'Post one',
      'assets/media/press/kit.zip': '',
      'src/main.js': 'console.log("mine");',
    });
    try {
      h.fixture.model.syncUrls.set('101', engine.wsUrl);
      h.fixture.model.games.find((g) => g.id === 101).engine_play_url = engine.origin;
      const { page } = await h.open('/studio/101/media', signedIn);
      const kit = page.getByTestId('media-kit');
      // Clips, brand and copy count; the press folder is kept aside, scripts are not media.
      await kit.getByRole('heading', { name: 'Media Kit 5' }).waitFor();
      assert.equal(await page.locator('[data-screen="studio.media_kit"]').count(), 1);
      assert.deepEqual(await kit.getByRole('tab').allInnerTexts(), ['Clips · 2', 'Brand · 1', 'Discord', 'Story & posts · 2']);
      // The first clip plays from the game's own engine origin.
      assert.equal(
        await kit.locator('video[autoplay]').getAttribute('src'),
        `${engine.origin}/play/Moon%20Miner/assets/media/trailers/teaser.mp4`,
      );
      await kit.getByRole('tab', { name: 'Story & posts · 2' }).click();
      assert.equal(await kit.getByTestId('media-text').innerText(), 'Dig deep. Dodge meteors.');
      await kit.getByRole('button', { name: 'posts.txt' }).click();
      await kit.getByTestId('media-text').getByText('Post one').waitFor();
      await kit.getByRole('tab', { name: 'Discord' }).click();
      assert.equal(await kit.getByTestId('media-empty').innerText(), 'No Discord materials yet. Ask for a banner, icon, or welcome copy.');
      await h.screenshot(page, 'studio-media-kit');
    } finally {
      await engine.close();
    }
  });

  t.test('services: cards show what the game has, an address is given in place, an AI service goes to the agent', async (h) => {
    const { model } = h.fixture;
    model.services.rosters.set('101', {
      available: true,
      boards: [{ id: 'depth' }],
      standings: [
        {
          id: 'depth',
          entries: [
            { user: { username: 'ada' }, score: 1200 },
            { name: 'Bo', score: 900 },
          ],
        },
      ],
      achievements: [],
      multiplayer: { enabled: true, players_in_rooms: 3, rooms_open: 1, max_players: 4 },
    });
    const game = model.games.find((g) => g.id === 101);
    game.files.push({
      path: 'src/save.js',
      content: 'export const save = (level) => korvel.db.set("progress", level);\n',
      size: 64,
      content_hash: 'h-save',
    });
    const { page } = await h.open('/studio/101?manage=services', signedIn);
    const tab = page.getByTestId('services-tab');
    await tab.waitFor();
    const card = (id) => tab.locator(`article[data-service="${id}"]`);
    const states = () =>
      tab.locator('article[data-service]').evaluateAll((els) => Object.fromEntries(els.map((e) => [e.dataset.service, e.dataset.state])));
    assert.deepEqual(await states(), {
      multiplayer: 'on',
      leaderboards: 'on',
      achievements: 'available',
      'cloud-saving': 'on',
      'vanity-address': 'available',
    });
    await card('multiplayer').getByText('3 playing now').waitFor();
    await card('leaderboards').getByText('2 scores').waitFor();
    await card('cloud-saving').getByText('On for every player').waitFor();
    await tab.getByRole('heading', { name: /^Play together\s*2 of 3 on$/ }).waitFor();

    await card('vanity-address').getByRole('button', { name: 'Give it an address' }).click();
    await card('vanity-address').getByText('moon-miner.play.korvel.example').waitFor();
    assert.equal(await card('vanity-address').getAttribute('data-state'), 'on');

    await card('achievements').getByRole('button', { name: 'Add to game' }).click();
    await waitFor(() => h.fixture.requests({ method: 'POST', path: '/api/games/101/continue/' }).length === 1, 'the service request');
    const [sent] = h.fixture.requests({ method: 'POST', path: '/api/games/101/continue/' });
    assert.match(sent.body.prompt, /^I’d like to add achievements to my game\.\n\n/);
    // Until the run that builds it ends.
    await tab.locator('article[data-service="achievements"][data-state="building"]').getByText('Building it into your game…').waitFor();
    await h.screenshot(page, 'studio-services');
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

  t.test('Canvas: approving art offers the related set, whose run comes back for review', async (h) => {
    const art = h.fixture.model.art;
    const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
    const image = (path) => ({
      path,
      semantic_type: 'image',
      url: `${h.games.origin}/play/moon-miner/${path}`,
      created_at: '2026-06-01T10:00:00Z',
      size_bytes: 100,
    });
    art.live.set('Moon Miner', {
      images: [
        'assets/sprites/hero.png',
        'assets/sprites/hero_run.png',
        'assets/sprites/hero_jump.png',
        'assets/sprites/hero_wave.png',
        'assets/ui/cover.webp',
      ].map(image),
      audio: [{ path: 'assets/audio/hero.mp3', semantic_type: 'audio', url: `${h.games.origin}/play/moon-miner/assets/audio/hero.mp3` }],
    });
    art.proposals.set('101', {
      proposals: [
        {
          path: 'assets/sprites/hero.png',
          url: png,
          change: 'Give the hero a red cape',
          mode: 'edit',
          subject: 'Hero',
          related: [
            'assets/sprites/hero.png',
            'assets/sprites/hero_run.png',
            'assets/sprites/hero_jump.png',
            'assets/audio/hero.mp3',
            'assets/ui/cover.webp',
            'assets/sprites/hero_wave.png',
          ],
        },
        { path: 'assets/sprites/hero_wave.png', url: png, change: 'Wave with the other hand', mode: 'regenerate' },
      ],
      failures: [],
    });
    const { page } = await h.open('/studio/101/canvas', signedIn);
    const view = page.getByTestId('canvas-view');
    await view.locator('[data-testid="canvas-proposal"][data-path="assets/sprites/hero.png"]').waitFor();
    assert.equal(await page.title(), 'Canvas — Moon Miner');
    assert.equal(
      await view.locator('[data-testid="canvas-tile"][data-path="assets/ui/cover.webp"]').getAttribute('title'),
      'Your cover art lives in storefront settings',
    );
    await view
      .locator('[data-testid="canvas-proposal"][data-path="assets/sprites/hero.png"]')
      .getByRole('button', { name: 'Approve change' })
      .click();
    const offer = page.getByTestId('canvas-related');
    await offer.getByRole('heading', { name: 'Hero shows up in other art too' }).waitFor();
    // Not the approved file, not audio or storefront art, not the sprite already waiting.
    assert.deepEqual(
      await offer.getByTestId('canvas-tile').evaluateAll((els) => els.map((e) => [e.dataset.path, e.getAttribute('aria-pressed')])),
      [
        ['assets/sprites/hero_run.png', 'true'],
        ['assets/sprites/hero_jump.png', 'true'],
      ],
    );
    await offer.locator('[data-path="assets/sprites/hero_jump.png"]').click();
    await offer.getByRole('button', { name: 'Apply to selected · 1' }).click();
    await offer.waitFor({ state: 'detached' });
    const [cascade] = h.fixture.requests({ method: 'POST', path: '/api/games/101/canvas-cascade/' });
    assert.deepEqual(cascade.body, {
      asset_path: 'assets/sprites/hero.png',
      change: 'Give the hero a red cape',
      targets: ['assets/sprites/hero_run.png'],
      style_reference: 'assets/sprites/hero.png',
    });
    const back = view.locator('[data-testid="canvas-proposal"][data-path="assets/sprites/hero_run.png"]');
    await back.getByText('Matches your change to hero').waitFor();
    await h.screenshot(page, 'studio-canvas-related');
  });

  t.test('Assets: the first character opens; a regenerate request reaches the agent word for word', async (h) => {
    const at = (path) => `${h.games.origin}/play/moon-miner/${path}`;
    h.fixture.model.art.live.set('Moon Miner', {
      models: [
        { path: 'assets/characters/miner.glb', semantic_type: 'character', url: at('assets/characters/miner.glb'), size_bytes: 2048 },
      ],
      images: [
        { path: 'assets/ui/button.png', semantic_type: 'image', url: at('assets/ui/button.png'), size_bytes: 300 },
        {
          path: 'assets/textures/ore.png',
          semantic_type: 'texture',
          url: at('assets/textures/ore.png'),
          generation_prompt: 'glowing blue ore',
        },
      ],
    });
    const { page } = await h.open('/studio/101?manage=assets', signedIn);
    const gallery = page.getByTestId('asset-gallery');
    await gallery.locator('[data-testid="asset-detail"][data-id="assets/characters/miner.glb"]').waitFor();
    await gallery.getByRole('button', { name: 'Back to gallery' }).click();
    assert.deepEqual(await gallery.locator('h3').allInnerTexts(), ['3D Models 1', 'Textures 1', 'UI 1']);
    await gallery.locator('[data-testid="asset-card"][data-id="assets/textures/ore.png"]').click();
    await gallery.getByRole('button', { name: 'Regenerate' }).click();
    const editor = gallery.getByLabel('Regenerate prompt');
    assert.equal(await editor.inputValue(), 'glowing blue ore');
    await editor.fill('ore that glows "red"');
    await gallery.getByRole('button', { name: 'Regenerate' }).click();
    await waitFor(() => h.fixture.requests({ method: 'POST', path: '/api/games/101/continue/' }).length === 1, 'the regenerate request');
    const [sent] = h.fixture.requests({ method: 'POST', path: '/api/games/101/continue/' });
    assert.equal(
      sent.body.prompt,
      'Please regenerate the asset at `assets/textures/ore.png` using this prompt: "ore that glows "red"".\nUse the same generation tool that originally produced this asset, replace the file at the same path, and rebuild the game once it is in.',
    );
    await h.screenshot(page, 'studio-assets-detail');
  });
}
