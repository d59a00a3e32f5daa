// The signed-in shell in the real desktop window: a signed-in page shows the shell and
// the user socket connects to the fixture.
import assert from 'node:assert/strict';

export default function shell(t) {
  t.test('a signed-in page shows the shell and the user socket connects', async (w) => {
    await w.open('/home', { signedIn: true });
    await w.waitFor('[data-signed-in-shell]');
    await w.waitFor('[data-signed-in-rail]');
    const end = Date.now() + 15_000;
    while (!w.fixture.model.socketConnections.some((c) => c.userId === 1)) {
      assert.ok(Date.now() < end, 'the window never authenticated on the user socket');
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.equal(w.fixture.requests({ method: 'POST', path: '/api/activity/ticket/' }).length, 1);
    await w.screenshot('window-shell-home');
  });
}
