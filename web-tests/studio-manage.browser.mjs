// The studio's manage places against the fixture: the media kit from the game's engine,
// the services, Canvas art and its related set, and the asset library.
import assert from 'node:assert/strict';
import http from 'node:http';
import { WebSocketServer } from 'ws';
import { SIGNED_IN, waitFor } from './harness/waits.mjs';

const signedIn = SIGNED_IN;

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

export default function studioManage(t) {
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
