// The agent core in the real window: a prompt typed into the studio's conversation (the
// loopback bundle's plain conversation page over the real studio providers) reaches the
// fixture, and its scripted run is followed through the poll to its end, with exactly
// one ready message.
import assert from 'node:assert/strict';

const READY = 'Your game is ready! Open the preview to play.';

export default function studioAgentWindow(t) {
  t.test('a prompt sent in the studio runs to its end with its ready message', async (w) => {
    w.fixture.model.studio.script({ steps: ['Reading your game', 'Writing the code', 'Testing the jump'] });
    await w.open('/_agent/101', { signedIn: true });
    await w.waitFor('[data-testid="user-message"]', { text: 'Make a game about mining on the moon' });
    await w.type('#studio-prompt', 'Add a boss fight');
    await w.click('button[type="submit"]');
    await w.waitFor('[data-testid="user-message"]', { text: 'Add a boss fight' });

    const continues = () => w.fixture.requests({ method: 'POST', path: '/api/games/101/continue/' });
    // The prompt shows before its request lands: wait for the request itself.
    for (let i = 0; i < 200 && continues().length === 0; i++) await new Promise((resolve) => setTimeout(resolve, 100));
    const [sent] = continues();
    assert.ok(sent, 'the continue request reached the fixture');
    assert.equal(sent.body.prompt, 'Add a boss fight');
    assert.equal(sent.body.claude_session_id, 'cs-101');
    assert.equal(sent.body.run_mode, 'agent');

    await w.waitFor('[data-testid="system-message"]', { text: READY, timeout: 30_000 });
    await w.waitFor('[data-testid="run-state"][data-running="false"]');
    const cards = await w.eval(() => [...document.querySelectorAll('[data-testid="run-card"]')].map((c) => c.dataset.status));
    assert.deepEqual(cards, ['complete', 'complete'], 'the seeded run and the new one, both complete');
    await w.screenshot('studio-agent-window-ready');

    // Later polls repeat the finished run: it must not end a second time.
    const polls = () => w.fixture.requests({ method: 'GET', path: '/api/games/101/studio-poll/' }).length;
    const seen = polls();
    for (let i = 0; i < 300 && polls() < seen + 2; i++) await new Promise((resolve) => setTimeout(resolve, 100));
    assert.ok(polls() >= seen + 2, 'two more polls answered');
    const readyCount = await w.eval(
      (text) => [...document.querySelectorAll('[data-testid="system-message"]')].filter((m) => m.textContent.includes(text)).length,
      READY,
    );
    assert.equal(readyCount, 1);
  });
}
