// The studio chat in the real desktop window: a prompt typed in the studio appears at
// once, runs through the fixture's scripted activity and ends in its result row.
import assert from 'node:assert/strict';
import { KEYS } from './window/harness.mjs';
import { waitFor } from './harness/waits.mjs';

export default function studioChatWindow(t) {
  t.test('a prompt typed in the studio runs and ends in a result row', async (w) => {
    await w.open('/studio/101', { signedIn: true });
    await w.waitFor('[data-testid="studio-chat"]', { text: 'Make a game about mining on the moon', timeout: 30_000 });
    w.fixture.model.studio.script({ steps: ['Reading your game', 'Writing the code'] });
    await w.type('textarea[aria-label="Message the agent"]', `Add a boss fight${KEYS.Enter}`);
    await w.waitFor('[data-testid="user-message"]', { text: 'Add a boss fight', timeout: 15_000 });
    // The row shows before its request lands: wait for the request itself.
    const continues = () => w.fixture.requests({ method: 'POST', path: '/api/games/101/continue/' });
    const [sent] = await waitFor(() => (continues().length ? continues() : null), 'the continue request at the fixture');
    assert.equal(sent.body.prompt, 'Add a boss fight');
    await w.waitFor('[data-testid="result-row"]', { text: 'Added the changes you asked for.', timeout: 30_000 });
    assert.equal(await w.eval(() => document.querySelectorAll('[data-testid="sending-row"]').length), 0);
    assert.equal(await w.eval(() => document.querySelector('[data-testid="prompt-action"]')?.dataset.state), 'send');
    await w.screenshot('window-studio-chat-result');
  });
}
