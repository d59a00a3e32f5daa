// The account page in the real desktop window: a profile change typed into the editor
// is saved to the cloud and is still there after the page is loaded again.
import assert from 'node:assert/strict';

export default function settings(t) {
  t.test('the account page saves a new display name', async (w) => {
    await w.open('/settings/account', { signedIn: true });
    await w.waitFor('h1', { text: 'Account & Security' });
    await w.click('button', { text: 'Edit profile' });
    await w.type('[role="dialog"] input', 'Ada from the window');
    await w.click('[role="dialog"] button[type="submit"]');
    assert.equal(await w.waitFor('[data-testid="profile-name"]', { text: 'Ada from the window' }), 'Ada from the window');
    const saved = w.fixture.requests({ method: 'PATCH', path: '/api/users/me/' });
    assert.equal(saved.length, 1);
    assert.equal(saved[0].status, 200);
    assert.equal(saved[0].body.display_name, 'Ada from the window');

    // A new document, not the one that made the change, must show the saved name.
    await w.eval(() => {
      window.__beforeReload = true;
      location.reload();
    });
    await w.waitUntil(() => document.readyState === 'complete' && !window.__beforeReload, { what: 'the page to load again' });
    assert.equal(await w.waitFor('[data-testid="profile-name"]', { text: 'Ada from the window' }), 'Ada from the window');
    await w.screenshot('window-settings-account');
  });
}
