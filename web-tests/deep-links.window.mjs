// Links of the app's scheme in the real program: a later launch with a link hands it
// to the running window, which opens the linked page.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { LOOPBACK_PROGRAM } from './window/harness.mjs';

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
}
