// The library in the real desktop window: a game card opens that game's studio.
import assert from 'node:assert/strict';

export default function libraryWindow(t) {
  t.test('the library opens a game in the studio', async (w) => {
    await w.open('/library', { signedIn: true });
    await w.waitFor('[data-creator-card] a', { text: 'Moon Miner' });
    await w.screenshot('window-library');
    await w.click('[data-creator-card] a', { text: 'Moon Miner' });
    await w.waitUntil(() => location.pathname === '/studio/101', { timeout: 30_000 });
    assert.equal(await w.waitFor('[data-testid="studio-game-name"]', { text: 'Moon Miner', timeout: 30_000 }), 'Moon Miner');
    assert.ok(w.fixture.requests({ method: 'GET', path: '/api/games/101/' }).length >= 1, 'the studio read the game');
  });
}
