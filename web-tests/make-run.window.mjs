// `make run` without a configured cloud, as a newcomer meets it: scripts/run.sh in a
// fresh home starts the local development cloud and the loopback program; signing in
// to the demo account reaches the signed-in home, the demo game's studio plays its
// build in the preview and in the player (and history keys lead back), mirrors its
// files, and closing the window stops it all.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { DEMO_GAME_ID, DEMO_LOGIN, DEMO_PUBLIC_ID } from './fixture-server/demo.mjs';
import { KEYS, loopbackOrigins, ROOT } from './window/harness.mjs';

export const ownCloud = true; // the script starts its own fixture API on the loopback port

const portOpen = (port) =>
  new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });

export default function makeRun(t) {
  t.test('make run signs in to the demo account and stops its cloud with the window', async (w) => {
    const api = loopbackOrigins().api;
    await w.start(path.join(ROOT, 'scripts', 'run.sh')); // a new user lands on the sign-in page
    // The entry page sends a new user on to the sign-in page once its code has run.
    await w.waitUntil(() => location.pathname === '/login', { what: 'the sign-in page' });
    await w.type('input[name="username"]', DEMO_LOGIN.username);
    await w.click('button[type="submit"]');
    await w.type('input[name="password"]', `${DEMO_LOGIN.password}${KEYS.Enter}`);
    assert.equal(await w.waitFor('[data-testid="signed-in-as"]', { text: DEMO_LOGIN.username }), DEMO_LOGIN.username);
    await w.screenshot('window-make-run-signed-in');

    // The demo game, with its files, is the signed-in account's.
    const key = await w.eval(() => localStorage.getItem('auth_token'));
    const get = async (p) => (await fetch(`${api}${p}`, { headers: { authorization: `Token ${key}` } })).json();
    const games = await get('/api/games/');
    // The demo game and the two the demo account's library shows beside it.
    assert.deepEqual(
      games.results.map((g) => g.id),
      [DEMO_GAME_ID, 302, 303],
    );
    const files = (await get(`/api/games/${DEMO_GAME_ID}/files/`)).map((f) => f.path).sort();
    assert.deepEqual(files, ['assets/blip.wav', 'assets/crate.gltf', 'assets/ship.png', 'index.html', 'src/main.js', 'src/player.js']);
    const sync = w
      .output()
      .map((l) => /sync stand-in (ws:\/\/127\.0\.0\.1:([0-9]+)\S*)/.exec(l))
      .find(Boolean);
    assert.ok(sync, 'the script said where the sync stand-in listens');
    assert.ok(await portOpen(Number(sync[2])), 'the sync stand-in accepts connections');

    // The studio of the demo game: its build plays in the preview.
    await w.eval((id) => {
      history.pushState(null, '', `/studio/${id}`);
      dispatchEvent(new PopStateEvent('popstate'));
    }, DEMO_GAME_ID);
    await w.waitFor('[data-testid="studio-game-name"]', { text: 'Demo Game', timeout: 30_000 });
    const frame = await w.waitUntil(
      () => {
        const el = document.querySelector('[data-testid="preview-frame"]');
        return el && !document.querySelector('[data-testid="preview-loading"]') && el.getAttribute('src');
      },
      { what: 'the demo build loaded in the preview', timeout: 30_000 },
    );
    assert.match(frame, new RegExp(`^${loopbackOrigins().play}/demo-game/[0-9a-f]+/\\?iframe=0&refresh=0$`));
    assert.equal(await w.eval(() => document.querySelectorAll('[data-testid="preview-failed"]').length), 0);
    await w.screenshot('window-make-run-studio');

    // Play from the studio plays the demo game at its players' address (its public id); the
    // window's history keys lead back to the studio and forward again.
    await w.click('[data-testid="studio-play"]');
    const playing = () =>
      w.waitUntil(
        (publicId) => {
          const el = document.querySelector('iframe[src*="/demo-game/"]');
          return (
            location.pathname === `/play/${publicId}` &&
            el &&
            !document.querySelector('[data-testid="player-veil"]') &&
            el.getAttribute('src')
          );
        },
        { what: 'the demo build playing in the player', timeout: 30_000, args: [DEMO_PUBLIC_ID] },
      );
    assert.match(await playing(), new RegExp(`^${loopbackOrigins().play}/demo-game/[0-9a-f]+/`));
    assert.equal(await w.eval(() => document.querySelectorAll('[data-testid="player-not-found"]').length), 0);
    await w.waitFor('nav[aria-label="Korvel menu"] button');
    await w.screenshot('window-make-run-player');
    const historyKey = async (key, pathname) => {
      await w.chord(KEYS.Alt, key);
      await w.waitUntil((p) => location.pathname === p, { what: `Alt+arrow to ${pathname}`, args: [pathname] });
    };
    await historyKey(KEYS.Left, `/studio/${DEMO_GAME_ID}`);
    await w.waitFor('[data-testid="studio-game-name"]', { text: 'Demo Game', timeout: 30_000 });
    await historyKey(KEYS.Right, `/play/${DEMO_PUBLIC_ID}`);
    await playing();
    const canvas = await w.evalInFrame('iframe[src*="/demo-game/"]', () => document.getElementById('game')?.tagName ?? null);
    assert.equal(canvas, 'CANVAS', "the demo game's own page runs in the player");
    await w.eval(() => history.back());
    await w.waitFor('[data-testid="studio-game-name"]', { text: 'Demo Game', timeout: 30_000 });

    // Code asks for the workspace folder once; the default mirrors the demo game there.
    await w.click('[role="radio"][aria-checked="false"]', { text: 'Manage' });
    await w.click('[data-place="code"]');
    await w.click('button', { text: 'Use ~/Documents/Korvel Games' });
    const mirror = path.join(w.env().HOME, 'Documents', 'Korvel Games');
    const mirrored = () => {
      try {
        return readdirSync(mirror, { recursive: true }).map(String);
      } catch {
        return [];
      }
    };
    // Files land one by one in no set order: wait for every one looked at, not just the first.
    const expected = ['index.html', path.join('src', 'main.js'), path.join('assets', 'ship.png')];
    const allMirrored = () => expected.every((file) => mirrored().some((f) => f.endsWith(file)));
    const deadline = Date.now() + 30_000;
    while (!allMirrored() && Date.now() < deadline) await new Promise((r) => setTimeout(r, 250));
    const inMirror = mirrored();
    for (const file of expected) {
      assert.ok(
        inMirror.some((f) => f.endsWith(file)),
        `${file} mirrored under ${mirror} (found: ${inMirror.join(', ')})`,
      );
    }
    await w.screenshot('window-make-run-mirror');

    await w.close(); // fails unless the script ends by itself, with 0
    assert.equal(await portOpen(Number(new URL(api).port)), false, 'the fixture API stopped');
    assert.equal(await portOpen(Number(sync[2])), false, 'the sync stand-in stopped');
  });
}
