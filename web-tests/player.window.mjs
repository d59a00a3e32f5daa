// The player in the real desktop window: a public game plays in its frame from a
// loopback origin of its own, gets its bootstrap, is counted by play records, and
// cannot reach the desktop bridge from inside the frame.
import assert from 'node:assert/strict';
import { startGameServer } from './harness/gameServer.mjs';

async function until(check, what, ms = 30_000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

// Inside the game: what of the app it can see, and what a call to the bridge gives.
async function probeBridge() {
  const outcome = async (fn) => {
    try {
      await fn();
      return 'answered';
    } catch (e) {
      return `refused: ${e && e.name}`;
    }
  };
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.korvel;
  const call = JSON.stringify({ id: 1, cmd: 'desktop_view_action', args: { action: 'zoom_in' } });
  return {
    origin: location.origin,
    internals: typeof window.__KORVEL_INTERNALS__,
    handler: typeof handler,
    ownCall: await outcome(() => handler.postMessage(call)),
    parentCall: await outcome(() => parent.__KORVEL_INTERNALS__.invoke('desktop_view_action', { action: 'zoom_in' })),
    parentHandler: await outcome(() => parent.webkit.messageHandlers.korvel.postMessage(call)),
  };
}

export default function player(t) {
  t.test('a public game plays from its own origin, is counted, and never reaches the bridge', async (w) => {
    const games = await startGameServer();
    try {
      w.fixture.model.publicGames.push({
        id: 501,
        public_id: 'orbit501',
        slug: 'orbit',
        name: 'Orbit',
        user: 'bob',
        is_public: true,
        status: 'completed',
        download_url: `${games.origin}/game/`,
      });
      await w.open('/play/orbit501');
      const frame = `iframe[src^="${games.origin}/"]`;
      await w.waitFor(frame);

      const boot = await until(() => games.messages('korvel-bootstrap')[0]?.data.payload, 'the bootstrap in the game');
      assert.equal(boot.gameId, 'orbit501');
      assert.equal(boot.player.isGuest, true);
      assert.match(boot.token, /^guest-/);
      assert.ok(games.received.filter((r) => r.data).every((r) => r.origin === w.appOrigin), 'every message comes from the app page');
      await until(() => w.eval(() => !document.body.textContent.includes('Loading Orbit')), 'the veil to lift');

      // The page holds the bridge; the game, on its own origin, holds none of it.
      assert.equal(await w.eval(() => typeof window.__KORVEL_INTERNALS__), 'object');
      const seen = await w.evalInFrame(frame, probeBridge);
      assert.equal(seen.origin, games.origin);
      assert.notEqual(seen.origin, w.appOrigin);
      assert.equal(seen.internals, 'undefined');
      assert.equal(seen.handler, 'undefined');
      assert.match(seen.ownCall, /^refused/);
      assert.equal(seen.parentCall, 'refused: SecurityError');
      assert.equal(seen.parentHandler, 'refused: SecurityError');

      // The play is opened and kept alive by a heartbeat (every 15 s).
      const play = await until(() => w.fixture.model.plays.find((p) => p.game_id === 501), 'the play start');
      assert.equal(typeof play.start.entry_surface, 'string');
      await until(() => play.heartbeats.length > 0, 'a heartbeat', 25_000);
      assert.equal(play.heartbeats[0].play_token, 'play-1');
      assert.ok(play.heartbeats[0].duration_seconds > 0, 'the heartbeat counts playing time');
      await w.screenshot('window-player');
    } finally {
      await games.close();
    }
  });
}
