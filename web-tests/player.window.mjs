// The player in the real desktop window: a public game plays in its frame from a
// loopback origin of its own, gets its bootstrap, is counted by play records, goes
// fullscreen, and reaches neither the desktop bridge nor the sign-in key.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { startPlayHost } from '../scripts/dev-play-host.mjs';
import { DEMO_PUBLIC_ID, demoGameFiles, seedDemoPlay } from './fixture-server/demo.mjs';
import { SEED_KEY } from './fixture-server/model.mjs';
import { startGameServer } from './harness/gameServer.mjs';
import { waitFor } from './harness/waits.mjs';

const until = (check, what, ms = 30_000) => waitFor(check, what, ms, 200);

/** A loopback port free a moment ago, for a server that takes its origin up front. */
const freePort = () =>
  new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = /** @type {import('node:net').AddressInfo} */ (probe.address());
      probe.close(() => resolve(port));
    });
  });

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
    key: localStorage.getItem('auth_token'),
    internals: typeof window.__KORVEL_INTERNALS__,
    handler: typeof handler,
    ownCall: await outcome(() => handler.postMessage(call)),
    parentCall: await outcome(() => parent.__KORVEL_INTERNALS__.invoke('desktop_view_action', { action: 'zoom_in' })),
    parentHandler: await outcome(() => parent.webkit.messageHandlers.korvel.postMessage(call)),
  };
}

export default function player(t) {
  t.test('a public game plays from its own origin, is counted, goes fullscreen, and never reaches the bridge or the key', async (w) => {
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
      await w.open('/play/orbit501', { signedIn: true });
      const frame = `iframe[src^="${games.origin}/"]`;
      await w.waitFor(frame);

      const boot = await until(() => games.messages('korvel-bootstrap')[0]?.data.payload, 'the bootstrap in the game');
      assert.equal(boot.gameId, 'orbit501');
      assert.equal(boot.player.isGuest, false);
      assert.equal(boot.token, 'session-1');
      assert.ok(
        games.received.filter((r) => r.data).every((r) => r.origin === w.appOrigin),
        'every message comes from the app page',
      );
      await until(() => w.eval(() => !document.body.textContent.includes('Loading Orbit')), 'the veil to lift');

      // The page holds the bridge; the game, on its own origin, holds none of it.
      assert.equal(await w.eval(() => typeof window.__KORVEL_INTERNALS__), 'object');
      const seen = await w.evalInFrame(frame, probeBridge);
      assert.equal(seen.origin, games.origin);
      assert.notEqual(seen.origin, w.appOrigin);
      assert.equal(seen.key, null);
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
      assert.ok(!JSON.stringify(games.received).includes(SEED_KEY), 'the sign-in key never reaches the game');
      await w.screenshot('window-player');

      // Fullscreen from the player's settings: the player fills the window.
      await w.click('button[aria-label="Settings"]');
      const fullscreenSwitch = '[role="switch"][aria-labelledby="player-fullscreen"]';
      await w.click(fullscreenSwitch);
      await w.waitUntil(() => document.fullscreenElement?.hasAttribute('data-player-surface'), { what: 'the player in fullscreen' });
      // The test display has no window manager to confirm the change: give the view's
      // transition its time-out before leaving fullscreen again.
      await new Promise((r) => setTimeout(r, 12_000));
      await w.click(fullscreenSwitch);
      await w.waitUntil(() => document.fullscreenElement === null, { what: 'fullscreen to end' });
      await new Promise((r) => setTimeout(r, 3_000));
    } finally {
      await games.close();
    }
  });

  t.test("the launch page plays the demo game, with its room's chat beside it", async (w) => {
    const folder = mkdtempSync(path.join(os.tmpdir(), 'korvel-demo-launch-'));
    for (const [file, content] of demoGameFiles()) {
      mkdirSync(path.dirname(path.join(folder, file)), { recursive: true });
      writeFileSync(path.join(folder, file), content);
    }
    const origin = `http://127.0.0.1:${await freePort()}`;
    const host = await startPlayHost(folder, origin);
    try {
      seedDemoPlay(w.fixture.model, `${origin}/demo-game/${'d0'.repeat(8)}/`);
      await w.open(`/launch/${DEMO_PUBLIC_ID}`, { signedIn: true });
      const frame = `iframe[src^="${origin}/demo-game/"]`;
      await w.waitFor(frame);
      await until(() => w.eval(() => !document.body.textContent.includes('Loading Demo Game')), 'the veil to lift');
      // The demo game runs in its frame: its canvas is drawn and its ship loaded.
      const seen = await until(
        () => w.evalInFrame(frame, () => (document.getElementById('game') ? { origin: location.origin, title: document.title } : null)),
        'the demo game in the frame',
      );
      assert.deepEqual(seen, { origin, title: 'Demo Game' });
      await until(() => w.fixture.model.plays.find((p) => p.game_id === 301), 'the launch counted as a play');
      assert.equal(await w.eval(() => document.querySelector('[data-player-surface]')?.getAttribute('data-player-surface')), 'launch');

      // The room's chat opens from the rail with the players' messages.
      await w.click('button[aria-label^="Chat"]');
      await until(
        () => w.eval(() => [...document.querySelectorAll('[data-testid="chat-body"]')].some((el) => el.textContent === 'gg')),
        'the demo room in the chat panel',
      );
      await w.screenshot('window-launch-demo');
    } finally {
      await host.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });
}
