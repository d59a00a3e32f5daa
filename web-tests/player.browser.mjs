// The player against test games on their own loopback origin: what a game may and may
// not get from the page, sessions, sound across tabs and the last records on close.
import assert from 'node:assert/strict';
import { SEED_KEY } from './fixture-server/fixture.mjs';
import { assertAccessible } from './harness/axe.mjs';
import { SIGNED_IN, sleep, waitFor } from './harness/waits.mjs';

function addGame(h, over = {}) {
  const game = {
    id: 501,
    public_id: 'orbit501',
    slug: 'orbit',
    name: 'Orbit',
    user: 'bob',
    is_public: true,
    status: 'completed',
    download_url: `${h.games.origin}/game/`,
    ...over,
  };
  h.fixture.model.publicGames.push(game);
  return game;
}

const signedIn = SIGNED_IN;
const gameFrame = (page, origin) => waitFor(() => page.frames().find((f) => f.url().startsWith(origin)), `a frame on ${origin}`);
const bootstraps = (server) => server.messages('korvel-bootstrap').map((r) => r.data.payload);
const sessionRequests = (h) => h.fixture.requests({ method: 'POST', path: 're:^/api/play/(guest-)?session/$' });

export default function player(t) {
  t.test('a frame that navigated to a third origin gets no bootstrap, and its messages are dropped', async (h) => {
    addGame(h, { download_url: `${h.games.origin}/game/navigate.html?to=${encodeURIComponent(h.thirdParty.origin)}` });
    const { page } = await h.open('/play/orbit501');
    const foreign = await gameFrame(page, h.thirdParty.origin);
    await waitFor(() => h.thirdParty.received.some((r) => r.loaded), 'the third-origin page to load');
    await waitFor(() => sessionRequests(h).length === 1, 'the guest session');
    await foreign.evaluate(() => {
      window.korvelTest.send({ type: 'korvel-bootstrap-refresh' });
      window.korvelTest.send({ type: 'korvel-bootstrap-request' });
      window.korvelTest.send({ type: 'korvel-sign-in-request' });
    });
    await sleep(800);
    assert.deepEqual(bootstraps(h.thirdParty), [], 'nothing of the session reaches the third origin');
    assert.equal(h.thirdParty.messages('korvel-signed-in').length, 0);
    assert.equal(sessionRequests(h).length, 1, 'a foreign message opens no session');
    assert.equal(await page.getByRole('dialog', { name: 'Sign in' }).count(), 0);
  });

  t.test('a message with origin "null" from the frame is dropped', async (h) => {
    addGame(h, { download_url: `${h.games.origin}/game/opaque.html` });
    const { page } = await h.open('/play/orbit501');
    const frame = await gameFrame(page, h.games.origin);
    await waitFor(() => sessionRequests(h).length === 1, 'the guest session');
    await waitFor(() => h.games.received.some((r) => r.loaded), 'the opaque game to load');
    await frame.evaluate(() => window.korvelTest.send({ type: 'korvel-bootstrap-refresh' }));
    await sleep(800);
    assert.equal(sessionRequests(h).length, 1, 'the refresh from origin "null" opened no session');
    assert.deepEqual(bootstraps(h.games), [], 'an opaque document is never posted to');
  });

  t.test('a record whose download_url is javascript: shows the not-ready screen and no frame', async (h) => {
    addGame(h, { download_url: 'javascript:alert(1)' });
    const { page } = await h.open('/play/orbit501');
    await page.getByText('This game is still being built').waitFor();
    assert.equal(await page.locator('iframe').count(), 0);
  });

  t.test('a signed-out player gets a guest bootstrap; the page query reaches the game without its secrets', async (h) => {
    addGame(h, { id: 77, public_id: 'orbit77' });
    const { page, consoleLines } = await h.open('/play/77?level=3&token=sekrit&code=c0de');
    // The old integer link becomes the public id without a reload.
    await waitFor(() => new URL(page.url()).pathname === '/play/orbit77', 'the canonical address');
    assert.equal(new URL(page.url()).search, '?level=3&token=sekrit&code=c0de');
    const [boot] = await waitFor(() => (bootstraps(h.games).length ? bootstraps(h.games) : null), 'a bootstrap');
    assert.equal(boot.gameId, 'orbit77');
    assert.equal(boot.player.isGuest, true);
    assert.equal(boot.saveToken, boot.token);
    assert.match(boot.token, /^guest-/);
    assert.equal(boot.endpoint, h.api.origin);
    const loads = h.games.received.filter((r) => r.loaded);
    assert.deepEqual(
      loads.map((r) => r.search),
      ['?level=3'],
      'one load, with the level and no secret',
    );
    assert.equal(h.fixture.requests({ path: 're:^/api/games/public/' }).length, 1, 'the record is fetched once');
    assert.ok(
      h.games.received.filter((r) => r.data).every((r) => r.origin === h.site.origin),
      'every message comes from the page',
    );
    const canonical = await page.locator('link[rel="canonical"]').getAttribute('href');
    assert.ok(canonical.endsWith('/game/orbit'), canonical);
    assert.equal(await page.locator('link[rel="canonical"]').count(), 1);
    await assertAccessible(page, 'the player');
    assert.deepEqual(
      consoleLines.filter((l) => l.startsWith('pageerror')),
      [],
    );
  });

  t.test(
    'signed in: the bootstrap carries the play session, never the sign-in key; two refreshes 10 s apart make one session',
    async (h) => {
      addGame(h);
      const { page, context } = await h.open(null, signedIn);
      await context.clock.install();
      await page.goto(`${h.site.origin}/play/orbit501`);
      const frame = await gameFrame(page, h.games.origin);
      await waitFor(() => bootstraps(h.games).length >= 1, 'the first bootstrap');
      const first = bootstraps(h.games)[0];
      assert.equal(first.player.isGuest, false);
      assert.equal(first.token, 'session-1');
      assert.ok(!JSON.stringify(h.games.received).includes(SEED_KEY), 'the sign-in key never reaches the game');

      // The load and the session's answer may each send one: count by token from here.
      const withToken = (token) => bootstraps(h.games).filter((b) => b.token === token).length;
      await frame.evaluate(() => window.korvelTest.send({ type: 'korvel-bootstrap-refresh' }));
      await waitFor(() => withToken('session-2') === 1, 'the refreshed bootstrap');
      await page.clock.fastForward(10_000);
      await frame.evaluate(() => window.korvelTest.send({ type: 'korvel-bootstrap-refresh' }));
      await waitFor(() => withToken('session-2') === 2, 'the resent bootstrap');
      assert.deepEqual(
        sessionRequests(h).map((r) => r.body),
        [{ game_id: 501 }, { game_id: 501 }],
        'the load and the first refresh open sessions; the second is inside 30 s',
      );
      assert.equal(bootstraps(h.games).at(-1).token, 'session-2');
    },
  );

  t.test('muting in one tab mutes the game in the other', async (h) => {
    addGame(h);
    const { page, context } = await h.open('/play/orbit501');
    const other = await context.newPage();
    await other.goto(`${h.site.origin}/play/orbit501`);
    await waitFor(() => h.games.messages('set-muted').length >= 2, 'the sound setting sent to both games');
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('switch', { name: 'Sound on' }).click();
    await waitFor(
      () => h.games.received.filter((r) => r.data?.type === 'set-muted' && r.data.muted === true).length === 2,
      'both games muted',
    );
    const volumes = h.games.messages('set-volume').map((r) => r.data.volume);
    assert.equal(volumes.at(-1), 0);
  });

  t.test('closing the tab sends one heartbeat beacon and every buffered event', async (h) => {
    addGame(h);
    const { page } = await h.open('/play/orbit501');
    const frame = await gameFrame(page, h.games.origin);
    await waitFor(() => h.fixture.model.plays.length === 1, 'the play start');
    const play = h.fixture.model.plays[0];
    assert.equal(play.start.entry_surface, 'direct');
    assert.match(play.start.device_id, /^[0-9a-f-]{36}$/);
    await frame.evaluate(() => {
      for (let i = 0; i < 150; i++) window.korvelTest.send({ type: 'korvel-gameplay-event', event: { type: 'score', i } });
    });
    await waitFor(() => play.events.length === 1, 'the batch of 100 sent at once');
    await page.close({ runBeforeUnload: true });
    await waitFor(() => play.events.flat().length === 150, 'every event');
    await sleep(500);
    assert.equal(play.heartbeats.length, 1, 'one heartbeat on close');
    assert.equal(play.heartbeats[0].content_type.toLowerCase(), 'text/plain;charset=utf-8');
    assert.equal(play.heartbeats[0].play_token, 'play-1');
    assert.deepEqual(
      play.events.map((b) => b.length),
      [100, 50],
    );
    assert.deepEqual(
      play.events.flat().map((e) => e.i),
      Array.from({ length: 150 }, (_, i) => i),
    );
  });
}
