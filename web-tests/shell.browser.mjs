// The signed-in shell in a real browser: its layout at three widths, the user socket
// against the fixture, the keyboard through the kit's overlays and the activity preview.
import assert from 'node:assert/strict';
import { SEED_KEY } from './fixture-server/fixture.mjs';
import { assertAccessible } from './harness/axe.mjs';

const signedIn = (extra = {}) => ({
  fn: (pairs) => {
    for (const [k, v] of pairs) window.localStorage.setItem(k, v);
  },
  arg: Object.entries({ auth_token: SEED_KEY, drevik_theme: 'dark', ...extra }),
});

const focusedText = (page) => page.evaluate(() => document.activeElement?.textContent?.trim() ?? null);
/** Focus moves on the next frame: wait for it, then compare. */
async function expectFocus(page, text) {
  await page.waitForFunction((t) => document.activeElement?.textContent?.trim() === t, text, { timeout: 5000 }).catch(() => {});
  const seen = await focusedText(page);
  if (seen !== text) {
    const state = await page.evaluate(() => ({
      menus: document.querySelectorAll('[role="menu"]').length,
      style: document.querySelector('[role="menu"]')?.getAttribute('style'),
      expanded: [...document.querySelectorAll('[aria-haspopup="menu"]')].map((b) => b.getAttribute('aria-expanded')),
    }));
    assert.fail(`focus on ${JSON.stringify(seen)}, expected ${JSON.stringify(text)}; ${JSON.stringify(state)}`);
  }
}

export default function shell(t) {
  t.test('the shell at 600, 900 and 1280 px; no tab bar in the studio or a play page', async (h) => {
    h.fixture.model.unread.set(1, { total: 120, ai: 100, players: 20, chats: 0 });
    const widths = [
      [600, null],
      [900, 'collapsed'],
      [1280, 'expanded'],
    ];
    for (const [width, rail] of widths) {
      const { page } = await h.open(null, { init: signedIn(), contextOptions: { viewport: { width, height: 800 } } });
      await page.goto(`${h.site.origin}/home`);
      await page.locator('[data-signed-in-shell]').waitFor();
      await page.getByRole('link', { name: 'Moon Miner' }).or(page.locator('[data-tab-bar]')).first().waitFor();
      assert.equal(await page.locator('html.dash-b').count(), 1);
      if (rail === null) {
        assert.equal(await page.locator('[data-signed-in-rail]').count(), 0);
        assert.equal(await page.locator('[data-tab-bar="shown"]').count(), 1);
        await page.getByRole('link', { name: 'Activity, 120 unread' }).waitFor();
        assert.equal(await page.locator('body[data-public-tabbar="1"]').count(), 1);
      } else {
        assert.equal(await page.locator('[data-signed-in-rail]').getAttribute('data-signed-in-rail'), rail);
        assert.equal(await page.locator('[data-tab-bar]').count(), 0);
        assert.equal(await page.locator('[data-unread-badge]').first().textContent(), '99+');
        // A tablet cannot toggle the rail; a desktop can.
        assert.equal(await page.getByRole('button', { name: 'Collapse sidebar' }).count(), rail === 'expanded' ? 1 : 0);
        assert.equal(await page.getByRole('button', { name: 'Expand sidebar' }).count(), 0);
        assert.equal(await page.getByRole('link', { name: 'New game' }).count(), rail === 'expanded' ? 1 : 1);
      }
      await h.screenshot(page, `shell-home-${width}`);
      if (width === 600) {
        // The studio of one's own game, and the play page of a game that does not exist.
        const shown = {
          '/studio/101': page.getByTestId('studio-game-name').filter({ hasText: 'Moon Miner' }),
          '/play/999': page.getByTestId('player-not-found'),
        };
        for (const [path, content] of Object.entries(shown)) {
          await page.goto(`${h.site.origin}${path}`);
          await content.waitFor();
          assert.equal(await page.locator('[data-tab-bar]').count(), 0, path);
        }
      }
    }
  });

  t.test('the settings pages pass the accessibility check', async (h) => {
    const { page } = await h.open(null, { init: signedIn() });
    for (const path of ['/settings/devices', '/settings/uploads', '/settings', '/settings/account']) {
      await page.goto(`${h.site.origin}${path}`);
      await page.locator('[data-signed-in-shell]').waitFor();
      await page.locator('main h1, main [data-page]').first().waitFor();
      assert.equal(await page.locator('main').count(), 1, `one main landmark on ${path}`);
      await assertAccessible(page, path);
    }
  });

  t.test('the user socket connects to the fixture and live counts reach the rail', async (h) => {
    const { page } = await h.open(null, { init: signedIn(), contextOptions: { viewport: { width: 1280, height: 800 } } });
    await page.goto(`${h.site.origin}/home`);
    await page.locator('[data-signed-in-rail]').waitFor();
    const deadline = Date.now() + 10_000;
    while (!h.api.userSocket.connections().some((c) => c.userId === 1)) {
      assert.ok(Date.now() < deadline, 'the page never authenticated on the user socket');
      await new Promise((r) => setTimeout(r, 50));
    }
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/activity/ticket/' }).length, 1);
    h.api.userSocket.send(1, { type: 'unread', unread: { total: 4, ai: 1, players: 2, chats: 1 } });
    await page.locator('[data-unread-badge]', { hasText: '4' }).waitFor();
    // The banner is server text: markup in it stays text.
    h.fixture.model.siteBanner = { visible: true, text: '<b>Maintenance</b> at 22:00', color: 'red' };
    await page.reload();
    await page.locator('[data-site-banner="red"]').waitFor();
    assert.equal(await page.locator('[data-site-banner]').textContent(), '<b>Maintenance</b> at 22:00');
    assert.equal(await page.locator('[data-site-banner] b').count(), 0);
  });

  t.test('keyboard through a modal, a menu and a drawer', async (h) => {
    const { page } = await h.open(null, { init: signedIn(), contextOptions: { reducedMotion: 'reduce' } });
    await page.goto(`${h.site.origin}/_kit`);
    await page.getByRole('heading', { name: 'Interface kit' }).waitFor();

    // Modal: focus enters on the marked field, Tab stays inside, Escape closes and returns focus.
    const opener = page.getByRole('button', { name: 'Open dialog' });
    await opener.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Rename game' });
    await dialog.waitFor();
    await page
      .waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Game name', null, { timeout: 5000 })
      .catch(async (e) => {
        throw new Error(`${e.message}: ${await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 200))}`);
      });
    for (let i = 0; i < 5; i++) await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => !!document.activeElement?.closest('[role="dialog"]')), true);
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => !!document.activeElement?.closest('[role="dialog"]')), true);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await expectFocus(page, 'Open dialog');
    assert.equal(await page.locator('body[data-scroll-locked]').count(), 0);

    // Menu: ArrowDown opens on the first item, disabled items are skipped, the action
    // runs after focus is back on the trigger.
    await page.getByRole('button', { name: 'Actions' }).focus();
    await page.keyboard.press('ArrowDown');
    await expectFocus(page, 'Rename');
    await page.keyboard.press('ArrowDown');
    await expectFocus(page, 'Delete');
    await page.keyboard.press('ArrowDown');
    await expectFocus(page, 'Rename');
    await page.keyboard.press('Escape');
    assert.equal(await page.getByRole('menu').count(), 0);
    await expectFocus(page, 'Actions');
    await page.keyboard.press('ArrowDown');
    // The menu takes focus a frame after it opens; Enter before that would reach the trigger.
    await expectFocus(page, 'Rename');
    await page.keyboard.press('Enter');
    await page.getByTestId('overlay-log').getByText('rename, focus on Actions').waitFor();

    // Drawer in modal mode: Tab trapped, Escape closes, focus returns.
    await page.getByRole('button', { name: 'Open panel' }).click();
    const drawer = page.getByRole('dialog', { name: 'Details' });
    await drawer.waitFor();
    await page.waitForFunction(() => !!document.activeElement?.closest('[data-side-drawer]'));
    for (let i = 0; i < 6; i++) await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => !!document.activeElement?.closest('[data-side-drawer]')), true);
    await page.keyboard.press('Escape');
    await drawer.waitFor({ state: 'detached' });
    await expectFocus(page, 'Open panel');
  });

  t.test('Ctrl+K opens the search spotlight with its empty state', async (h) => {
    const { page } = await h.open(null, { init: signedIn(), contextOptions: { viewport: { width: 1280, height: 800 } } });
    await page.goto(`${h.site.origin}/home`);
    await page.locator('[data-signed-in-rail]').waitFor();
    await page.keyboard.press('Control+k');
    const dialog = page.getByRole('dialog', { name: 'Search' });
    await dialog.waitFor();
    await dialog.getByText('Type to search games, creators and tags.').waitFor();
    await page.waitForFunction(() => document.activeElement?.getAttribute('type') === 'search');
    await page.keyboard.type('frogs');
    await dialog.getByText('No results for “frogs”.').waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  });

  t.test('the activity preview opens from the rail by mouse and keyboard; opening a row marks it read', async (h) => {
    const at = new Date().toISOString();
    h.fixture.model.activity.set(1, [
      {
        id: 71,
        kind: 'ai_build_finished',
        category: 'ai',
        title: 'Your Moon Miner build is ready',
        url: '/studio/101',
        is_read: false,
        updated_at: at,
        count: 1,
      },
      {
        id: 70,
        kind: 'new_follower',
        category: 'players',
        title: 'grace followed you',
        url: '/u/grace',
        is_read: true,
        updated_at: at,
        count: 1,
      },
    ]);
    h.fixture.model.unread.set(1, { total: 1, ai: 1, players: 0, chats: 0 });
    const lastAt = (minutes) => ({
      author: { username: 'maya' },
      text: 'hi',
      created_at: new Date(Date.now() - minutes * 60_000).toISOString(),
    });
    h.fixture.model.chatRooms.set(1, [
      { room_id: 'r-quiet', unread: 0, enabled: true, online: 0, game: { id: 103, name: 'Quiet Game' }, last_message: lastAt(1) },
      { room_id: 'r-old', unread: 1, enabled: true, online: 0, game: { id: 102, name: 'Star Runner' }, last_message: lastAt(30) },
      { room_id: 'r-new', unread: 5, enabled: true, online: 2, game: { id: 101, name: 'Moon Miner' }, last_message: lastAt(2) },
    ]);
    const { page } = await h.open(null, {
      init: signedIn(),
      contextOptions: { viewport: { width: 1280, height: 800 }, reducedMotion: 'reduce' },
    });
    await page.goto(`${h.site.origin}/home`);
    const entry = page.locator('[data-nav-item="activity"]');
    await entry.waitFor();
    const panel = page.locator('[data-activity-preview]');

    await entry.focus();
    await page.keyboard.press('ArrowRight');
    await panel.getByText('Your Moon Miner build is ready').waitFor();
    // The unread rooms row comes first: the newest unread room is the one it opens.
    const roomsRow = panel.locator('[data-unread-rooms]');
    await page.waitForFunction(() => document.activeElement?.hasAttribute('data-unread-rooms'), null, { timeout: 5000 });
    assert.equal(await roomsRow.getByText('2 rooms have new messages', { exact: true }).count(), 1);
    assert.equal(await roomsRow.getAttribute('href'), '/activity?room=r-new');
    await page.keyboard.press('Tab');
    await expectFocus(page, 'Your Moon Miner build is ready');
    await page.keyboard.press('ArrowLeft');
    await panel.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-nav-item')), 'activity');

    await entry.hover();
    await panel.waitFor();
    assert.equal(await panel.getByText('1 new').count(), 1);
    await h.screenshot(page, 'shell-activity-preview');
    await panel.locator('[data-activity-row="71"]').click();
    await panel.waitFor({ state: 'detached' });
    await page.waitForURL((url) => url.pathname === '/studio/101', { timeout: 20_000 });
    const deadline = Date.now() + 10_000;
    while (h.fixture.requests({ method: 'POST', path: '/api/activity/read/' }).length === 0) {
      assert.ok(Date.now() < deadline, 'the row was never marked read');
      await new Promise((r) => setTimeout(r, 50));
    }
    assert.deepEqual(h.fixture.requests({ method: 'POST', path: '/api/activity/read/' })[0].body, { ids: [71] });
  });
}
