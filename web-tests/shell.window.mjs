// The signed-in shell in the real desktop window: a signed-in page shows the shell and
// the user socket connects to the fixture; the launch campaign's notice shows and is
// dismissed.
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

  t.test('the launch campaign shows from its pill in the shell and is dismissed', async (w) => {
    await w.open('/home', { signedIn: true });
    await w.waitFor('[data-signed-in-shell]');
    await w.click('[data-launch-pill="worlds-2026"]');
    await w.waitFor('[role="dialog"] h2', { text: 'Living worlds, built from one sentence' });
    await w.waitFor('[data-launch-reel] [role="tab"]', { text: 'Harbor at dusk' });
    await w.screenshot('window-launch-promo');
    await w.click('[role="dialog"] button', { text: 'Make a world' });
    await w.waitUntil(() => document.querySelectorAll('[role="dialog"]').length === 0, { what: 'the notice to close' });
    assert.equal(await w.eval(() => localStorage.getItem('launch_promo_modal_seen')), '1');
    // Its primary action leads where the campaign says.
    await w.waitUntil(() => location.pathname.endsWith('/create'), { what: 'the campaign action to lead to /create' });
  });
}
