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

  t.test(
    'store information: a saved tagline, description and address are there after a reload; a failed save keeps the text',
    async (h) => {
      const { page } = await h.open('/studio/101?manage=information', signedIn);
      const info = page.getByTestId('settings-information');
      await info.waitFor();
      await info.getByRole('textbox', { name: 'Tagline' }).fill('Dig deep, dodge meteors');
      await info.getByRole('region', { name: 'Tagline' }).getByRole('button', { name: 'Save' }).click();
      await info.getByText('Tagline saved!').waitFor();

      const description = info.getByRole('region', { name: 'Description' });
      await description
        .getByLabel('Description')
        .fill('## Mine\n\n<p onclick="alert(1)">Hi <a href="javascript:alert(2)">x</a><script>alert(3)</script></p>');
      // The preview never carries the handler, the script or the script link.
      const preview = description.getByTestId('description-preview');
      await preview.getByText('Hi').waitFor();
      assert.equal(await preview.locator('script, [onclick], a[href^="javascript"]').count(), 0);
      await description.getByRole('button', { name: 'Save description' }).click();
      await info.getByText('Description saved!').waitFor();
      const saved = h.fixture.requests({ method: 'PATCH', path: '/api/games/101/' }).at(-1).body.description;
      assert.doesNotMatch(saved, /script|onclick|javascript/);

      // Typing "My Game!" leaves "mygame"; a refused save keeps it in the field.
      const url = info.getByRole('region', { name: 'Custom URL' });
      await url.getByRole('textbox', { name: 'Custom URL' }).fill('My Game!');
      assert.equal(await url.getByRole('textbox', { name: 'Custom URL' }).inputValue(), 'mygame');
      h.fixture.script({ method: 'PATCH', path: '/api/games/:id/', status: 400, body: { slug: ['This URL is already taken.'] } });
      await url.getByRole('button', { name: 'Save' }).click();
      await url.getByText('This URL is already taken.').waitFor();
      assert.equal(await url.getByRole('textbox', { name: 'Custom URL' }).inputValue(), 'mygame');
      await url.getByRole('button', { name: 'Save' }).click();
      await url.getByText('URL updated!').waitFor();

      await page.reload();
      await info.waitFor();
      assert.equal(await info.getByRole('textbox', { name: 'Tagline' }).inputValue(), 'Dig deep, dodge meteors');
      assert.equal(await info.getByRole('textbox', { name: 'Custom URL' }).inputValue(), 'mygame');
      assert.match(await info.getByRole('textbox', { name: 'Description' }).inputValue(), /^<h2>Mine<\/h2>|## Mine/);
      await h.screenshot(page, 'settings-information');
    },
  );

  t.test('who can play: choosing the link-only card saves the visibility; a seventh pin is refused before any request', async (h) => {
    const { model } = h.fixture;
    model.social.pinned.set(1, [1, 2, 3, 4, 5, 6]);
    const { page } = await h.open('/studio/101?manage=who', signedIn);
    const who = page.getByTestId('settings-who');
    await who.waitFor();
    assert.equal(await who.getByRole('radio', { name: /Anyone on Korvel/ }).getAttribute('aria-checked'), 'true');
    await who.getByRole('radio', { name: /Anyone with the link/ }).click();
    await waitFor(() => model.game(101).is_public === false, 'the private visibility');
    assert.equal(h.fixture.requests({ method: 'PATCH', path: '/api/games/101/' }).at(-1).body.visibility, 'private');
    await page.reload();
    await who.getByRole('radio', { name: /Anyone with the link/, checked: true }).waitFor();
    await who.getByText('Publish this game first to pin it to your profile.').waitFor();

    // Back to public, then a pin past the six already pinned.
    await who.getByRole('radio', { name: /Anyone on Korvel/ }).click();
    await who.getByRole('switch', { name: 'Pin to my profile' }).and(page.locator(':enabled')).waitFor();
    await who.getByRole('switch', { name: 'Pin to my profile' }).click();
    await page.getByText('You can pin up to 6 games. Unpin one first.').waitFor();
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/games/my-pinned/' }).length, 0);
    assert.equal(await who.getByRole('switch', { name: 'Pin to my profile' }).getAttribute('aria-checked'), 'false');
  });

  t.test('team: an invite goes out lower-cased and waits for an answer; a collaborator is removed', async (h) => {
    const { model } = h.fixture;
    const game = model.game(101);
    const { settingsOf } = await import('./fixture-server/routes/gameSettings.mjs');
    settingsOf(model, game).collaborators.push({
      id: 77,
      user: { id: 2, username: 'bo', profile_picture: null },
      created_at: '2026-05-05T09:00:00Z',
      is_online: true,
    });
    const { page } = await h.open('/studio/101?manage=team', signedIn);
    const team = page.getByTestId('team-page');
    await team.getByRole('region', { name: 'People · 2' }).waitFor();

    const email = team.getByLabel('Email address');
    await email.fill('friend@example');
    await team.getByRole('button', { name: 'Invite', exact: true }).click();
    await team.getByText('Enter a full email address.').waitFor();
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/games/101/collaborators/invite/' }).length, 0);
    await email.fill('  Friend@Example.COM ');
    await team.getByRole('button', { name: 'Invite', exact: true }).click();
    await team.getByText('Invite sent to friend@example.com.').waitFor();
    assert.deepEqual(h.fixture.requests({ method: 'POST', path: '/api/games/101/collaborators/invite/' })[0].body, {
      email: 'friend@example.com',
      role: 'editor',
    });
    assert.equal(await email.inputValue(), '');
    await team.getByTestId('team-pending').getByText('friend@example.com').waitFor();

    const bo = team.getByTestId('team-person').filter({ hasText: 'bo' });
    await bo.getByRole('button', { name: 'Remove' }).click();
    await bo.getByText('Remove bo from this game?').waitFor();
    await bo.getByRole('button', { name: 'Remove' }).click();
    await team.getByRole('region', { name: 'People · 1' }).waitFor();
    assert.equal(settingsOf(model, game).collaborators.length, 0);
    await h.screenshot(page, 'settings-team');
  });

  t.test('platforms: a started export shows its progress; one that fails to start says so', async (h) => {
    const { page } = await h.open('/studio/101?manage=platforms', signedIn);
    const platforms = page.getByTestId('settings-platforms');
    await platforms.getByText('No recent exports yet.').waitFor();
    h.fixture.script({ method: 'POST', path: '/api/games/:id/exports/', status: 500, body: {} });
    await platforms.getByRole('button', { name: 'Web (playable HTML)' }).click();
    await platforms.getByText('The export could not be started. Try again, and if it keeps happening, contact support.').waitFor();

    await platforms.getByRole('button', { name: 'Web (playable HTML)' }).click();
    const row = platforms.getByTestId('recent-exports').locator('tbody tr');
    await row.getByText(/^Building \d+%$/).waitFor();
    const first = await platforms.getByTestId('format-state-web').innerText();
    // The list polls while the job runs, and the job moves on.
    await waitFor(async () => (await platforms.getByTestId('format-state-web').innerText()) !== first, 'the export to move on', 30_000);
    assert.equal(await platforms.getByRole('alert').count(), 0);
    await h.screenshot(page, 'settings-platforms');
  });

  t.test('the invitation page accepts an invite into the studio and refuses a token that is not one', async (h) => {
    const { model } = h.fixture;
    const { settingsOf } = await import('./fixture-server/routes/gameSettings.mjs');
    const game = model.games.find((g) => g.owner_id === 2);
    const invitation = {
      id: 5,
      email: 'ada@example.com',
      token: 'tok-5',
      status: 'pending',
      created_at: '2026-05-05T09:00:00Z',
      expires_at: '2099-01-01T00:00:00Z',
    };
    settingsOf(model, game).invitations.push(invitation);
    model.gameSettings.invitations.set('tok-5', { gameId: game.id, invitation });

    const bad = await h.open('/invite/..%2Fgames', signedIn);
    await bad.page.getByText('Invitation not found').waitFor();
    assert.equal(h.fixture.requests({ method: 'GET', path: '/api/games/invitations/:token/' }).length, 0);

    const { page } = await h.open('/invite/tok-5', signedIn);
    await page.getByRole('heading', { name: `${model.users.find((u) => u.id === 2).username} invited you to collaborate` }).waitFor();
    await page.getByRole('button', { name: 'Accept Invitation' }).click();
    await waitFor(() => page.url().endsWith(`/studio/${game.id}`), 'the studio of the game');
    assert.equal(invitation.status, 'accepted');
  });

  t.test('community: the player chat switch shows the new state at once, saves it, and returns on a failure', async (h) => {
    const { model } = h.fixture;
    model.playFeatures.game_chat = true;
    // A room exists only for a game players can reach: give the studio's game its public record.
    model.publicGames.push({ id: 101, public_id: 'moonminer', slug: 'moon-miner', name: 'Moon Miner', user: 'ada' });
    const { page } = await h.open('/studio/101?manage=community', signedIn);
    const community = page.getByTestId('community-settings');
    await community.getByText('Player chat is on').waitFor();
    await community.getByRole('switch', { name: 'Player chat' }).click();
    await community.getByText('Player chat is off').waitFor();
    await waitFor(
      () => h.fixture.requests({ method: 'PATCH', path: '/api/play/games/:ref/chat/settings/' }).length === 1,
      'the saved switch',
    );
    assert.deepEqual(h.fixture.requests({ method: 'PATCH', path: '/api/play/games/:ref/chat/settings/' })[0].body, { enabled: false });

    h.fixture.script({ method: 'PATCH', path: '/api/play/games/:ref/chat/settings/', status: 500 });
    await community.getByRole('switch', { name: 'Player chat' }).click();
    await page.getByText('Player chat could not be changed. Try again.').waitFor();
    await community.getByText('Player chat is off').waitFor();
  });

  t.test('who can play: the releases dialog makes an older version live after a confirmation and edits notes inline', async (h) => {
    const { model } = h.fixture;
    const { settingsOf } = await import('./fixture-server/routes/gameSettings.mjs');
    settingsOf(model, model.game(101)).release = {
      release_mode: 'auto',
      live_release_number: 2,
      has_unpublished_changes: false,
      releases: [
        { number: 1, published_at: '2026-05-01T12:00:00Z', notes: ['First dig'], is_live: false, notes_status: 'ready' },
        { number: 2, published_at: '2026-05-02T12:00:00Z', notes: [], is_live: true, notes_status: 'pending' },
      ],
    };
    const { page } = await h.open('/studio/101?manage=who', signedIn);
    const who = page.getByTestId('settings-who');
    await who.getByTestId('live-version').getByText('Players see version 2').waitFor();
    await who.getByRole('button', { name: 'See all releases' }).click();
    const dialog = page.getByRole('dialog', { name: 'Releases' });
    const rows = dialog.getByTestId('release-row');
    await rows.first().getByText('Notes are being written').waitFor();
    assert.deepEqual(await rows.locator('span.font-medium').allInnerTexts(), ['Version 2', 'Version 1']);
    await rows.nth(1).getByRole('button', { name: 'Make live' }).click();
    await rows.nth(1).getByText('Make version 1 live?').waitFor();
    await rows.nth(1).getByRole('group').getByRole('button', { name: 'Make live' }).click();
    await rows.nth(1).getByText('Live', { exact: true }).waitFor();
    assert.equal(await rows.nth(1).getByRole('group').count(), 0);
    assert.equal(settingsOf(model, model.game(101)).release.live_release_number, 1);

    // Notes for version 2: Enter saves the cleaned lines; Escape leaves them as they were.
    await rows.first().getByRole('button', { name: 'Add notes' }).click();
    await rows.first().getByRole('textbox', { name: 'Note 1' }).fill('  Boss fight ');
    await rows.first().getByRole('textbox', { name: 'Note 1' }).press('Enter');
    await rows.first().getByText('Boss fight').waitFor();
    assert.deepEqual(h.fixture.requests({ method: 'PATCH', path: '/api/games/101/releases/2/' })[0].body, { notes: ['Boss fight'] });
    await rows.first().getByRole('button', { name: 'Edit notes' }).click();
    await rows.first().getByRole('textbox', { name: 'Note 1' }).fill('Something else');
    await rows.first().getByRole('textbox', { name: 'Note 1' }).press('Escape');
    await rows.first().getByText('Boss fight').waitFor();
    assert.equal(h.fixture.requests({ method: 'PATCH', path: '/api/games/101/releases/2/' }).length, 1);
    await h.screenshot(page, 'settings-releases');
  });

  t.test('media: the poster the cloud holds shows; a file that is not a picture is refused before any upload', async (h) => {
    const { model } = h.fixture;
    const { settingsOf } = await import('./fixture-server/routes/gameSettings.mjs');
    settingsOf(model, model.game(101)).images.poster_image = 'media:poster';
    const { page } = await h.open('/studio/101?manage=media', signedIn);
    const poster = page.getByTestId('settings-media').getByRole('region', { name: 'Game poster' });
    await waitFor(() => poster.locator('img').evaluate((img) => img.complete && img.naturalWidth > 0), 'the poster to load');
    await poster.locator('input[type="file"]').setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hi') });
    await poster.getByText('Please select an image.').waitFor();
    assert.equal(h.fixture.requests({ method: 'PATCH', path: '/api/games/101/' }).length, 0);
  });
}
