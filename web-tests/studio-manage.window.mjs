// The manage pane in the real window: a store setting typed into the studio's pane is
// saved to the cloud and is still there when the pane is opened again.
import assert from 'node:assert/strict';

export default function studioManageWindow(t) {
  t.test('a tagline saved from the manage pane reaches the cloud and stays after a reload', async (w) => {
    await w.open('/studio/101?manage=information', { signedIn: true });
    await w.waitFor('[data-testid="settings-information"]');
    await w.type('section[aria-label="Tagline"] input', 'Dig deep, dodge meteors');
    await w.click('section[aria-label="Tagline"] button', { text: 'Save' });
    await w.waitFor('section[aria-label="Tagline"] [role="status"]', { text: 'Tagline saved!' });

    const [sent] = w.fixture.requests({ method: 'PATCH', path: '/api/games/101/' });
    assert.deepEqual(sent.body, { tagline: 'Dig deep, dodge meteors' });

    await w.eval(() => location.reload());
    await w.waitFor('[data-testid="settings-information"]');
    const kept = await w.waitUntil(() => {
      const input = document.querySelector('section[aria-label="Tagline"] input');
      return input && input.value ? input.value : null;
    });
    assert.equal(kept, 'Dig deep, dodge meteors');
    await w.screenshot('studio-manage-window-tagline');
  });
}
