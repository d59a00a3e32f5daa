// The create home in the real desktop window: a signed-in user describes a game and the
// studio opens with the prompt sent once.
import assert from 'node:assert/strict';

export default function createWindow(t) {
  t.test('the create home hands a typed prompt to the studio', async (w) => {
    await w.open('/create', { signedIn: true });
    await w.waitFor('[data-testid="idea-pill"]');
    await w.waitFor('h1', { text: 'What game do you want to make?' });
    await w.type('[data-testid="new-game-prompt"]', 'A paper plane game over a sleepy town');
    await w.screenshot('window-create-home');
    await w.click('[data-testid="new-game-submit"]');
    await w.waitUntil(() => /^\/studio\/\d+$/.test(location.pathname), { timeout: 30_000 });
    const sent = w.fixture.requests({ method: 'POST', path: '/api/games/generate/' });
    assert.equal(sent.length, 1);
    assert.equal(sent[0].body.prompt, 'A paper plane game over a sleepy town');
  });
}
