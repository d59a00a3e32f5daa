// Links of the app's scheme in the real program: a later launch with a link hands it
// to the running window, which opens the linked page.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { sleep } from './harness/waits.mjs';
import { startCloud } from './sync-rig/cloud.mjs';
import { LOOPBACK_PROGRAM, ROOT } from './window/harness.mjs';

// How long the busy round trip below runs. The bridge's replies once crashed the program
// within about a minute and a half of such use; two minutes covers that with room.
const BUSY_MS = 120_000;
// Longer than the web engine keeps an idle script context for the bridge's replies, so
// that some rounds run on a context made afresh.
const IDLE_GAP_MS = 11_000;

// Started in the page: calls of the bridge, answered at once or from a worker, a batch
// every few milliseconds until stopped; counts what came back. Survives the app's own
// navigations (they keep the document), and starts again after a load of the page.
function startBridgeLoad() {
  if (window.__bridgeLoad?.running) return;
  const stats = window.__bridgeLoad ?? { sent: 0, answered: 0, wrong: [] };
  stats.running = true;
  window.__bridgeLoad = stats;
  const bridge = window.__KORVEL_INTERNALS__;
  const calls = [
    ['get_workspace_root', {}, (v) => v === null || typeof v === 'string'],
    ['plugin:app|version', {}, (v) => typeof v === 'string'],
    ['plugin:deep-link|get_current', {}, (v) => v === null || Array.isArray(v)],
    ['no_such_command', {}, null],
  ];
  const tick = () => {
    if (!stats.running) return;
    for (let i = 0; i < 20; i++) {
      const [cmd, args, ok] = calls[i % calls.length];
      stats.sent++;
      bridge.invoke(cmd, args).then(
        (v) => {
          stats.answered++;
          if (!ok || !ok(v)) stats.wrong.push(`${cmd} resolved ${JSON.stringify(v)}`);
        },
        (e) => {
          stats.answered++;
          if (ok) stats.wrong.push(`${cmd} rejected ${e}`);
        },
      );
    }
    setTimeout(tick, 25);
  };
  tick();
}

export default function deepLinks(t) {
  t.test('korvel korvel://studio/101 opens the studio of game 101 in the running window', async (w) => {
    await w.open('/home', { signedIn: true });
    await w.waitFor('[data-testid="signed-in-as"]', { text: 'ada' });
    const second = spawnSync(LOOPBACK_PROGRAM, ['korvel://studio/101'], { env: w.env(), encoding: 'utf8', timeout: 30_000 });
    assert.equal(second.status, 0, second.stderr);
    await w.waitUntil(() => location.pathname === '/studio/101', { what: 'the studio of game 101' });
    await w.waitFor('[data-testid="studio-game-name"]', { text: 'Moon Miner' });
    await w.screenshot('window-deep-link-studio-101');
  });

  t.test('a launch with korvel://studio/101 loads that page as its first address and routes the link no second time', async (w) => {
    await w.start(LOOPBACK_PROGRAM, ['korvel://studio/101']);
    // The router writes the handled list and, were it to route the link, navigates in the same task.
    await w.waitUntil(() => JSON.parse(sessionStorage.getItem('korvel.deepLinks.handled') ?? '[]').includes('korvel://studio/101'), {
      what: 'the launch link taken as handled',
    });
    // Signed out, the studio sends the visitor to the game's play page (a replace).
    await w.waitUntil(() => location.pathname === '/play/101', { what: 'the play page of game 101' });
    assert.equal(await w.eval(() => performance.getEntriesByType('navigation')[0].name), `${w.appOrigin}/studio/101`);
    assert.equal(await w.eval(() => history.length), 1, 'no entry page before the linked page, nothing was pushed');
  });

  t.test(
    'two minutes of studio, player and home by links and history while the page keeps calling the bridge: the program stays up',
    async (w) => {
      const cloud = await startCloud({
        root: ROOT,
        files: { 'index.html': '<!doctype html><title>Moon Miner</title>\n' },
        name: 'Moon Miner',
      });
      try {
        w.fixture.model.syncUrls.set('101', cloud.wsUrl);
        await w.open('/studio/101', { signedIn: true });
        await w.waitFor('[data-testid="studio-game-name"]', { text: 'Moon Miner', timeout: 45_000 });
        // Link the workspace when the studio offers it, so the game's sync talks over the bridge too.
        const offer = await w.waitFor('button', { text: 'Use ~/Documents/Korvel Games (recommended)', timeout: 15_000 }).then(
          () => true,
          () => false,
        );
        if (offer) await w.click('button', { text: 'Use ~/Documents/Korvel Games (recommended)' });

        const launch = (link) => {
          const second = spawnSync(LOOPBACK_PROGRAM, [link], { env: w.env(), encoding: 'utf8', timeout: 30_000 });
          assert.equal(second.status, 0, `${link}: ${second.stderr}`);
        };
        const at = (pathname) => w.waitUntil((p) => location.pathname === p, { args: [pathname], what: pathname });
        const started = Date.now();
        let rounds = 0;
        while (Date.now() - started < BUSY_MS) {
          rounds++;
          await w.eval(startBridgeLoad);
          // Each link differs from the round's others: the app drops a link repeated within a moment.
          for (const [link, pathname] of [
            [`korvel://studio/101?visit=${rounds}a`, '/studio/101'],
            [`korvel://play/101?visit=${rounds}`, '/play/101'],
            [`korvel://home?visit=${rounds}`, '/home'],
            [`korvel://studio/101?visit=${rounds}b`, '/studio/101'],
          ]) {
            launch(link);
            await at(pathname);
          }
          // Back through the history and forward again, as Alt+Left and Alt+Right do.
          for (const [step, pathname] of [
            [-1, '/home'],
            [-1, '/play/101'],
            [1, '/home'],
            [1, '/studio/101'],
          ]) {
            await w.eval((n) => history.go(n), step);
            await at(pathname);
          }
          if (rounds % 3 === 0) {
            // Quiet for a while: the engine drops its idle reply context, the next calls meet a new one.
            await w.eval(() => {
              window.__bridgeLoad.running = false;
            });
            await w.waitUntil(() => window.__bridgeLoad.answered === window.__bridgeLoad.sent, { what: 'every call answered' });
            await sleep(IDLE_GAP_MS);
          }
        }
        await w.eval(() => {
          window.__bridgeLoad.running = false;
        });
        const stats = await w.waitUntil(() => window.__bridgeLoad.answered === window.__bridgeLoad.sent && window.__bridgeLoad, {
          what: 'every call answered',
        });
        assert.deepEqual(stats.wrong, []);
        assert.ok(stats.sent > 1000, `only ${stats.sent} bridge calls in ${rounds} rounds`);
        assert.equal(await w.eval(() => window.__KORVEL_INTERNALS__.invoke('plugin:app|version', {})), '1.1.338');
        await w.screenshot('window-bridge-busy-navigation');
      } finally {
        await cloud.close();
      }
    },
  );
}
