// The studio chat column in a real browser against the fixture's scripted runs: a prompt
// shown at once and followed through its activity to its result row, an attached asset
// and style reference sent with it (then listed and deleted under My uploads), stopping
// a run, and a question card answered.
import assert from 'node:assert/strict';
import { deflateSync } from 'node:zlib';
import { SEED_KEY } from './fixture-server/fixture.mjs';
import { waitFor } from './harness/waits.mjs';

function seedPage(key) {
  if (window.sessionStorage.getItem('__seeded') !== '1') {
    window.sessionStorage.setItem('__seeded', '1');
    window.localStorage.setItem('auth_token', key);
  }
}

const openChat = (h) => h.open('/_chat/101', { init: { fn: seedPage, arg: SEED_KEY } });
const prompt = (page) => page.getByLabel('Message the agent');
const action = (page) => page.getByTestId('prompt-action');
const continues = (h) => h.fixture.requests({ method: 'POST', path: '/api/games/101/continue/' });

/** A PNG of the given size (one grey row repeated), small on disk but large in pixels. */
function png(width, height) {
  const crc = (buf) => {
    let c = ~0;
    for (const b of buf) {
      c ^= b;
      for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    }
    return ~c >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 0, 0, 0, 0], 8);
  const row = Buffer.alloc(width + 1, 0x80);
  row[0] = 0;
  const raw = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

export default function studioChat(t) {
  t.test('a prompt shows at once, runs with its activity and ends in a result row', async (h) => {
    const { page } = await openChat(h);
    await page.getByText('Make a game about mining on the moon').waitFor();
    await page.getByText('Your moon mining game is ready: dig for ore and dodge meteors.').waitFor();
    h.fixture.model.studio.script({ steps: ['Reading your game', 'Writing the code', 'Testing the jump'] });
    await prompt(page).fill('Add a boss fight');
    await prompt(page).press('Shift+Enter');
    await prompt(page).type('with two phases');
    await prompt(page).press('Enter');
    // The row is there before the server knows the prompt, then the server's item replaces it.
    await page
      .getByTestId('sending-row')
      .or(page.getByTestId('user-message').filter({ hasText: 'with two phases' }))
      .first()
      .waitFor({ timeout: 2000 });
    await page.getByTestId('user-message').filter({ hasText: 'Add a boss fight\nwith two phases' }).waitFor({ timeout: 10_000 });
    assert.equal(continues(h)[0].body.prompt, 'Add a boss fight\nwith two phases');
    await page.locator('[data-testid="feed-group"][data-live="true"]').waitFor({ timeout: 15_000 });
    await h.screenshot(page, 'studio-chat-live');
    await page.getByTestId('result-row').filter({ hasText: 'Added the changes you asked for.' }).waitFor({ timeout: 30_000 });
    assert.equal(await page.getByTestId('sending-row').count(), 0);
    const line = page.getByTestId('work-line').last();
    assert.equal(await line.innerText(), 'Explored 3 commands');
    await line.click();
    await page.getByTestId('feed-step').filter({ hasText: 'Testing the jump' }).waitFor();
    await h.screenshot(page, 'studio-chat-result');

    // Thumbs up, then down: the second replaces the first, with its reasons asked for.
    const result = page.getByTestId('result-row').last();
    await result.getByRole('button', { name: 'Good output' }).click();
    await page.getByRole('dialog', { name: 'What worked well?' }).waitFor();
    await result.getByRole('button', { name: 'Bad output' }).click();
    const reasons = page.getByRole('dialog', { name: 'What went wrong?' });
    await reasons.getByRole('button', { name: 'Broke something else' }).click();
    await reasons.getByRole('button', { name: 'Done', exact: true }).click();
    await reasons.waitFor({ state: 'detached' });
    const votes = () =>
      h.fixture
        .requests({ method: 'POST', path: '/api/games/101/turn-feedback/' })
        .map((r) => [r.body.rating, r.body.reason_codes.join(), r.body.turn_kind]);
    for (let i = 0; i < 50 && votes().length < 3; i++) await page.waitForTimeout(100);
    assert.deepEqual(votes(), [
      ['up', '', 'continuation'],
      ['down', '', 'continuation'],
      ['down', 'broke_things', 'continuation'],
    ]);
    assert.equal(await result.getByRole('button', { name: 'Remove rating' }).count(), 1);
  });

  t.test('an attached asset, style and character references and a game of mine go with the prompt', async (h) => {
    const { page } = await openChat(h);
    await page.getByText('Make a game about mining on the moon').waitFor();
    await page.getByTestId('asset-input').setInputFiles({ name: 'ship.glb', mimeType: 'model/gltf-binary', buffer: Buffer.alloc(4096, 1) });
    await page.locator('[data-testid="asset-chip"][data-status="clean"]').waitFor({ timeout: 15_000 });
    await page.getByTestId('style-input').setInputFiles({ name: 'ref.png', mimeType: 'image/png', buffer: png(4000, 3000) });
    await page.locator('[data-testid="reference-chip"][data-status="done"]').waitFor({ timeout: 20_000 });
    const [reference] = h.fixture.requests({ method: 'POST', path: '/api/games/upload-reference-image/' });
    assert.match(reference.body, /filename="ref\.(webp|png)"/);
    assert.match(reference.body, /name="reference_type"\r?\n\r?\nstyle/);
    await page.getByTestId('omni-input').setInputFiles({ name: 'hero.png', mimeType: 'image/png', buffer: png(64, 64) });
    await page.locator('[data-testid="reference-chip"][data-status="done"]').nth(1).waitFor({ timeout: 20_000 });
    const types = h.fixture
      .requests({ method: 'POST', path: '/api/games/upload-reference-image/' })
      .map((r) => /name="reference_type"\r?\n\r?\n(\w+)/.exec(r.body)?.[1]);
    assert.deepEqual(types, ['style', 'omni']);

    // The picker lists the user's other games only; search narrows it, a pick becomes a chip.
    await page.getByTestId('use-my-games').click();
    const picker = page.getByRole('dialog', { name: 'Use my games' });
    await picker.getByTestId('ref-games-list').waitFor({ timeout: 10_000 });
    assert.deepEqual(await picker.getByTestId('ref-games-list').getByRole('button').allInnerTexts(), ['Cave Runner\nGodot']);
    await picker.getByLabel('Search your games').fill('moon');
    await picker.getByText('No games match your search').waitFor();
    await picker.getByLabel('Search your games').fill('RUNNER cave');
    await picker.getByRole('button', { name: /Cave Runner/ }).click();
    await page.getByRole('button', { name: 'Remove Cave Runner' }).waitFor();

    await prompt(page).fill('Use my ship');
    await action(page).click();
    const mine = page.getByTestId('user-message').filter({ hasText: 'Use my ship' });
    await mine.waitFor({ timeout: 10_000 });
    await mine.getByText('Using my games: Cave Runner').waitFor({ timeout: 10_000 });
    const sent = continues(h)[0].body;
    assert.equal(sent.asset_ids.length, 1);
    assert.equal(sent.style_reference_urls.length, 1);
    assert.match(sent.omni_reference_url, /^https?:/);
    assert.deepEqual(sent.reference_game_ids, [102]);
    assert.equal(await page.getByTestId('game-chip').count(), 0);

    // The upload is listed under My uploads, with its storage, and can be deleted there.
    await page.goto(new URL('/settings/uploads', page.url()).href);
    const row = page.getByTestId('upload-row').filter({ hasText: 'ship.glb' });
    await row.waitFor({ timeout: 15_000 });
    assert.match(await page.getByTestId('uploads-usage').innerText(), /^4\.0 KB of 5\.0 GB used$/);
    await h.screenshot(page, 'my-uploads');
    await page.getByRole('button', { name: 'Delete ship.glb' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
    await page.getByText('Deleted ship.glb').waitFor();
    await page.getByText('No uploads yet').waitFor();
  });

  t.test('voice input: a recording becomes text in the prompt, also when the recorder yields nothing', async (h) => {
    const notes = () => h.fixture.model.uploads?.voiceNotes ?? [];
    const speak = async (page, expected) => {
      await page.getByRole('button', { name: 'Voice mode' }).click();
      const recorder = page.getByTestId('voice-recorder');
      await recorder.and(page.locator('[data-phase="recording"]')).waitFor({ timeout: 10_000 });
      // The recording has to last: under half a second it is refused as too short.
      await page.waitForTimeout(900);
      await recorder.getByRole('button', { name: 'Done' }).click();
      await recorder.waitFor({ state: 'detached', timeout: 15_000 });
      assert.equal(await prompt(page).inputValue(), expected);
    };
    const microphone = { contextOptions: { permissions: ['microphone'] } };
    const { page } = await h.open('/_chat/101', { init: { fn: seedPage, arg: SEED_KEY }, ...microphone });
    await page.getByText('Make a game about mining on the moon').waitFor();
    await prompt(page).fill('Please');
    await speak(page, 'Please add a jump pad');
    assert.deepEqual(
      notes().map((n) => [n.filename, n.language]),
      [['voice.webm', 'en']],
    );

    // An engine whose recorder hands back no data: the samples go as WAV instead.
    function seedWithSilentRecorder(key) {
      window.localStorage.setItem('auth_token', key);
      Object.defineProperty(MediaRecorder.prototype, 'ondataavailable', { configurable: true, get: () => null, set: () => {} });
    }
    const silent = await h.open('/_chat/101', { init: { fn: seedWithSilentRecorder, arg: SEED_KEY }, ...microphone });
    await silent.page.getByText('Make a game about mining on the moon').waitFor();
    await prompt(silent.page).fill('');
    await speak(silent.page, 'add a jump pad');
    const wav = notes()[1];
    assert.deepEqual([wav.filename, wav.type], ['voice.wav', 'audio/wav']);
    assert.ok(wav.bytes > 16_000, `a second of 16 kHz samples, got ${wav.bytes} bytes`);
  });

  t.test(
    "the fallback chat draws a run's whole activity, its older pages read by themselves; a folded run asks only for its bookends",
    async (h) => {
      h.fixture.model.timelineContract = '2.0';
      h.fixture.model.userByKey(SEED_KEY).developer_mode = false;
      const steps = Array.from({ length: 230 }, (_, i) => ({
        message: `Step ${i + 1}`,
        type: 'tool_use',
        tool_name: 'Bash',
        status: 'complete',
      }));
      h.fixture.model.studio.playThrough(101, 'Dig a very long tunnel', { steps });
      const read = (file) => ({ message: `Read ${file}`, type: 'tool_use', tool_name: 'Read', status: 'complete' });
      const lit = [
        read('map.js'),
        read('ui.js'),
        { type: 'text', content: 'Found the tunnel code.' },
        { message: 'Edited map.js', type: 'tool_use', tool_name: 'Edit', status: 'complete' },
        { type: 'text', content: 'The tunnel is lit now.' },
      ];
      h.fixture.model.studio.playThrough(101, 'Light the tunnel', { steps: lit });
      const { page } = await openChat(h);
      await page.getByTestId('user-message').filter({ hasText: 'Dig a very long tunnel' }).waitFor({ timeout: 15_000 });
      // The card carries the newest 20 entries; three pages bring the other 210.
      const run = page.locator('[data-testid="fallback-run"][data-entries="230"]');
      await run.waitFor({ timeout: 15_000 });
      const session = h.fixture.model.studio.game(101).runs.at(-2).session_id;
      const pages = h.fixture.requests({ method: 'GET', path: '/api/games/101/activity/' }).filter((r) => r.query.session_id === session);
      assert.deepEqual(
        pages.map((r) => [r.query.before_seq, r.query.page_size]),
        [
          ['211', '100'],
          ['111', '100'],
          ['11', '100'],
        ],
      );
      assert.equal(await page.getByTestId('sending-row').count(), 0);
      await run.getByTestId('work-line').click();
      await run
        .getByTestId('feed-step')
        .filter({ hasText: /^· ?Step 1$/ })
        .waitFor();
      assert.equal(await run.getByTestId('feed-step').count(), 230);

      // The later run's work is folded (simple display mode): its first and last entries are
      // asked with the other folded runs in one call, and its pages only once the fold opens.
      const litSession = h.fixture.model.studio.game(101).runs.at(-1).session_id;
      const pagesOf = (session) =>
        h.fixture.requests({ method: 'GET', path: '/api/games/101/activity/' }).filter((r) => r.query.session_id === session);
      const litRun = page.getByTestId('fallback-run').filter({ hasText: 'The tunnel is lit now.' });
      await litRun.getByTestId('run-fold').waitFor({ timeout: 15_000 });
      await waitFor(
        () =>
          h.fixture
            .requests({ method: 'GET', path: '/api/games/101/activity/bookends/' })
            .some((r) => String(r.query.session_ids).split(',').includes(litSession)),
        'the bookends call',
      );
      assert.equal(pagesOf(litSession).length, 0);
      await litRun.getByTestId('fold-line').click();
      await litRun.getByText('Found the tunnel code.').waitFor();
      await waitFor(() => pagesOf(litSession).length === 1, "the opened run's page read");
      await h.screenshot(page, 'studio-chat-fallback');
    },
  );

  t.test('the stop button arms after a moment and stops the run', async (h) => {
    const { page } = await openChat(h);
    await page.getByText('Make a game about mining on the moon').waitFor();
    h.fixture.model.studio.script({ steps: Array.from({ length: 40 }, (_, i) => `Step ${i + 1}`), lateCancel: false });
    await prompt(page).fill('Make a very long change');
    // Watched inside the page from before the send: a second after the button turned into
    // "stop" it still cannot be pressed; later it can.
    await page.evaluate(() => {
      window.__stopArming = new Promise((resolve) => {
        let since = null;
        let heldAtOneSecond = null;
        new MutationObserver(() => {
          const button = document.querySelector('[data-testid="prompt-action"]');
          if (button?.dataset.state !== 'stop') return;
          if (since === null) {
            since = performance.now();
            setTimeout(() => (heldAtOneSecond = document.querySelector('[data-testid="prompt-action"]').disabled), 1000);
          }
          if (!button.disabled) resolve({ heldAtOneSecond, armedAfter: performance.now() - since });
        }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['data-state', 'disabled'] });
      });
    });
    await prompt(page).press('Enter');
    const arming = await page.evaluate(() => window.__stopArming);
    assert.equal(arming.heldAtOneSecond, true, JSON.stringify(arming));
    assert.ok(arming.armedAfter >= 1000, JSON.stringify(arming));
    await action(page).click();
    await page.locator('[data-testid="run-state"][data-running="false"]').waitFor({ state: 'attached', timeout: 20_000 });
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/games/cancel/run-1/' }).length, 1);
    await page.locator('[data-testid="prompt-action"][data-state="send"]').waitFor();
  });

  t.test('a question card steps through its questions with Skip and sends the answers', async (h) => {
    const { page } = await openChat(h);
    await page.getByText('Make a game about mining on the moon').waitFor();
    h.fixture.model.studio.script({
      steps: ['Reading your game'],
      question: {
        questions: [
          { question: 'Which enemy comes first?', header: 'Enemy', options: ['Slime', 'Bat'], default: 'Slime' },
          { question: 'How many levels?', header: 'Levels', options: ['3', '5'] },
          { question: 'What music?', header: 'Music', options: [{ label: 'Chiptune', description: 'Bleeps' }, 'None'] },
        ],
      },
    });
    await prompt(page).fill('Plan a dungeon');
    await prompt(page).press('Enter');
    const card = page.getByTestId('question-card');
    await card.waitFor({ timeout: 30_000 });
    assert.equal(await card.getByTestId('question-position').innerText(), '1 / 3');
    await card.getByRole('button', { name: 'Skip' }).click();
    assert.equal(await card.getByTestId('question-position').innerText(), '2 / 3');
    await card.getByRole('button', { name: '5' }).click();
    await card.getByRole('button', { name: 'Next' }).click();
    await card.getByRole('button', { name: /Chiptune/ }).click();
    await card.getByRole('button', { name: 'Submit answers' }).click();
    for (let i = 0; i < 50 && continues(h).length < 2; i++) await page.waitForTimeout(200);
    const answer = continues(h)[1].body.prompt;
    assert.match(answer, /Enemy: $/m);
    assert.match(answer, /Levels: 5/);
    assert.match(answer, /Music: Chiptune/);
    await h.screenshot(page, 'studio-chat-question');
  });

  t.test('rewinding asks first and then removes the turn from the chat', async (h) => {
    const { page } = await openChat(h);
    const seeded = page.getByTestId('user-message').filter({ hasText: 'Make a game about mining on the moon' });
    await seeded.waitFor();
    await seeded.hover();
    await seeded.getByRole('button', { name: 'Rewind to here' }).click();
    const dialog = page.getByRole('alertdialog');
    await dialog.getByText('Rewind to before this message?').waitFor();
    await h.screenshot(page, 'studio-chat-rewind');
    await dialog.getByRole('button', { name: 'Rewind', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    const [revert] = h.fixture.requests({ method: 'POST', path: '/api/games/101/revert/' });
    assert.equal(revert.body.before_session_id, 'gen-seed101');
    await seeded.waitFor({ state: 'detached', timeout: 15_000 });
  });

  t.test("during a web game's run a message the run refuses stays with the user", async (h) => {
    const { page } = await openChat(h);
    await page.getByText('Make a game about mining on the moon').waitFor();
    h.fixture.model.studio.script({ steps: Array.from({ length: 40 }, (_, i) => `Step ${i + 1}`) });
    await prompt(page).fill('Make a very long change');
    await prompt(page).press('Enter');
    await page.locator('[data-testid="prompt-action"][data-state="stop"]').waitFor({ timeout: 10_000 });
    await prompt(page).fill('Also add rain');
    assert.equal(await action(page).getAttribute('data-state'), 'steer');
    await prompt(page).press('Enter');
    await page.getByTestId('steer-kept').waitFor({ timeout: 10_000 });
    assert.equal(
      await page.getByTestId('steer-kept').innerText(),
      "This message couldn't reach the running build. It's kept here: send it when the build finishes.",
    );
    assert.equal(await prompt(page).inputValue(), 'Also add rain');
    const steer = continues(h).find((r) => r.body.steer === true);
    assert.equal(steer.body.prompt, 'Also add rain');
  });

  t.test('an engine game queues prompts during a run: the two-choice menu, the list and its order', async (h) => {
    const { page } = await h.open('/_chat/102', { init: { fn: seedPage, arg: SEED_KEY } });
    h.fixture.model.studio.script({ steps: Array.from({ length: 60 }, (_, i) => `Step ${i + 1}`) });
    await prompt(page).fill('Build a cave level');
    await prompt(page).press('Enter');
    await page.locator('[data-testid="prompt-action"][data-state="stop"]').waitFor({ timeout: 10_000 });
    assert.equal(await page.getByTestId('queue-list').count(), 0);

    await prompt(page).fill('Add bats');
    await prompt(page).press('Enter');
    const list = page.getByTestId('queue-list');
    await list.getByText('1 queued').waitFor({ timeout: 10_000 });
    await prompt(page).fill('Add torches');
    await action(page).click();
    const menu = page.getByRole('menu');
    await menu.getByText('Joins this run. Reaches it within a minute or so.').waitFor();
    await h.screenshot(page, 'studio-chat-queue-menu');
    await menu.getByRole('menuitem', { name: /Queue for after/ }).click();
    await list.getByText('2 queued').waitFor({ timeout: 10_000 });

    await list.getByRole('button', { name: /2 queued/ }).click();
    const items = list.getByTestId('queue-item');
    assert.deepEqual(await items.allInnerTexts().then((all) => all.map((x) => (x.includes('Add bats') ? 'bats' : 'torches'))), [
      'bats',
      'torches',
    ]);
    await list.getByRole('button', { name: 'Drag to reorder' }).first().press('ArrowDown');
    for (let i = 0; i < 50 && h.fixture.requests({ method: 'POST', path: '/api/games/102/queue/reorder/' }).length === 0; i++)
      await page.waitForTimeout(100);
    const [reorder] = h.fixture.requests({ method: 'POST', path: '/api/games/102/queue/reorder/' });
    const queued = h.fixture.requests({ method: 'POST', path: '/api/games/102/queue/' }).map((r) => r.body.prompt);
    assert.deepEqual(queued, ['Add bats', 'Add torches']);
    assert.equal(reorder.body.ids.length, 2);
    await items.first().filter({ hasText: 'Add torches' }).waitFor();
    await h.screenshot(page, 'studio-chat-queue-list');
  });

  t.test('the pictures of a run open in the viewer and browse by keyboard', async (h) => {
    const { page } = await openChat(h);
    await page.getByText('Make a game about mining on the moon').waitFor();
    // Loopback addresses that answer nothing: the thumbnails fall back to the cube.
    const shot = (n) => ({ kind: 'screenshot', url: `http://127.0.0.1:9/shot-${n}.png`, label: '1280 720' });
    h.fixture.model.studio.script({
      steps: [
        { message: 'Played the game', category: 'testing', attachments: [shot(1), shot(2)] },
        {
          message: 'Made the ship model',
          category: '3d_models',
          attachments: [
            {
              kind: 'model',
              path: 'assets/ship.glb',
              label: 'Ship',
              preview_url: 'http://127.0.0.1:9/ship.png',
              model_url: 'http://127.0.0.1:9/ship.glb',
              model_bytes: 40 * 1_048_576,
            },
          ],
        },
      ],
    });
    await prompt(page).fill('Show me the ship');
    await prompt(page).press('Enter');
    await page.getByTestId('result-row').filter({ hasText: 'Added the changes you asked for.' }).waitFor({ timeout: 30_000 });
    const first = page.getByRole('button', { name: 'Open Screenshot 1' });
    await first.focus();
    await page.keyboard.press('Enter');
    const viewer = page.getByRole('dialog', { name: 'Image viewer' });
    const position = viewer.getByTestId('viewer-position');
    await position.getByText('1 of 3').waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Close');
    await page.keyboard.press('ArrowRight');
    await position.getByText('2 of 3').waitFor();
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    await position.getByText('3 of 3').waitFor();
    assert.equal(await viewer.getByTestId('viewer-title').innerText(), 'Ship');
    await viewer.getByText('This 3D model is too big to open here (40 MB).').waitFor();
    assert.equal(await viewer.getByRole('button', { name: 'View in 3D' }).count(), 0);
    await h.screenshot(page, 'studio-chat-picture-viewer');
    await page.keyboard.press('Escape');
    await viewer.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Open Screenshot 1');
  });

  t.test('a finished build asks once how it turned out and stores the vote and comment', async (h) => {
    h.fixture.script({
      method: 'GET',
      path: '/api/users/experiments/active/',
      status: 200,
      body: { assignments: { build_rating_ask: 'on' } },
      times: 0,
    });
    const { page } = await openChat(h);
    await page.getByText('Make a game about mining on the moon').waitFor();
    assert.equal(await page.getByTestId('build-ask').count(), 0);
    h.fixture.model.studio.script({ steps: ['Writing the code'] });
    await prompt(page).fill('Add a shop');
    await prompt(page).press('Enter');
    const ask = page.getByTestId('build-ask');
    await ask.getByText('How did this build turn out?').waitFor({ timeout: 30_000 });
    await ask.getByRole('button', { name: 'Good', exact: true }).click();
    await ask.getByLabel('Anything to add (optional)').fill('Love the shop');
    await h.screenshot(page, 'studio-chat-build-ask');
    await ask.getByRole('button', { name: 'Send' }).click();
    await ask.waitFor({ state: 'detached' });
    const posts = () =>
      h.fixture
        .requests({ method: 'POST', path: '/api/games/101/turn-feedback/' })
        .map((r) => [r.body.ask ?? '', r.body.rating, r.body.comment, r.body.context.source]);
    for (let i = 0; i < 50 && posts().length < 3; i++) await page.waitForTimeout(100);
    assert.deepEqual(posts(), [
      ['shown', null, '', 'build_ask'],
      ['', 'up', '', 'build_ask'],
      ['', 'up', 'Love the shop', 'build_ask'],
    ]);
  });
}
