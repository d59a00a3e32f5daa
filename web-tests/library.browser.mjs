// The user's collections and people in a real browser: the library and its game menu,
// saving a game and finding it in Saved, following a creator, editing one's profile and
// reading it on the profile page.
import assert from 'node:assert/strict';
import { seedSocial } from './fixture-server/routes/socialSeed.mjs';
import { SIGNED_IN, waitFor } from './harness/waits.mjs';

/** Ada's collections: three games of hers and grace's to play, one favourite, a profile. */
function seed(h, { follows = true } = {}) {
  seedSocial(h.fixture.model, 1);
  if (!follows) h.fixture.model.playSocial.follows.clear();
}

/** Opens a page once the signed-in shell holds it (the shell's arrival remounts the page). */
async function go(h, page, path) {
  await page.goto(`${h.site.origin}${path}`);
  await page.locator('[data-signed-in-shell]').waitFor();
}

export default function library(t) {
  t.test('the library lists games by filter, searches, and its menu archives with undo', async (h) => {
    seed(h);
    const { page } = await h.open(null, { ...SIGNED_IN, contextOptions: { viewport: { width: 1280, height: 900 } } });
    await go(h, page, `/library`);
    const cards = page.locator('[data-creator-card]');
    await cards.first().waitFor();
    // Newest edit first.
    assert.deepEqual(await cards.locator('a').allTextContents(), ['Cave Runner', 'Moon Miner']);
    assert.equal(await page.locator('[data-new-game-tile]').count(), 1);
    // Plans and Archived are offered only once there is something in them.
    assert.equal(await page.getByRole('button', { name: /^Archived/ }).count(), 0);
    await h.screenshot(page, 'library-all');

    await page.getByLabel('Search your games').fill('cave');
    await waitFor(async () => (await cards.count()) === 1, 'the search to leave one game');
    assert.equal(await page.locator('[data-new-game-tile]').count(), 0);
    await page.getByLabel('Search your games').fill('nothing like this');
    await page.getByText('No games match “nothing like this”').waitFor();
    await page.getByRole('button', { name: 'Clear search' }).first().click();
    await waitFor(async () => (await cards.count()) === 2, 'both games back');

    await page.getByRole('button', { name: 'More actions for Cave Runner' }).click();
    await page.getByRole('menuitem', { name: 'Archive' }).click();
    await page.getByText('Cave Runner archived').waitFor();
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/me/games/102/archive/' }).length, 1);
    await page.getByRole('button', { name: 'Undo' }).click();
    await page.getByText('Cave Runner is back in your games').waitFor();
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/me/games/102/unarchive/' }).length, 1);

    await page.getByRole('button', { name: /^Live/ }).click();
    await waitFor(async () => new URL(page.url()).searchParams.get('filter') === 'live', 'the filter in the address');
  });

  t.test('a user with nothing is sent from the library to create', async (h) => {
    h.fixture.model.games = h.fixture.model.games.filter((g) => g.owner_id !== 1);
    const { page } = await h.open(null, SIGNED_IN);
    await go(h, page, `/library`);
    await waitFor(() => new URL(page.url()).pathname === '/create', 'the redirect to /create');
  });

  t.test('save a game from Recently played and find it in Favorites; a failed removal puts it back', async (h) => {
    seed(h);
    const { page } = await h.open(null, { ...SIGNED_IN, contextOptions: { viewport: { width: 1100, height: 900 } } });
    await go(h, page, `/saved`);
    const recent = page.locator('[data-recent-row]');
    await recent.first().waitFor();
    // Five playing now: join; updated since: play; eight days ago: play.
    assert.deepEqual(await recent.locator('a:has-text("Join"), a:has-text("Play"), a:has-text("Continue")').allTextContents(), [
      'Join',
      'Play',
      'Play',
    ]);
    await page.getByRole('button', { name: 'Add Lantern Drift to favorites' }).click();
    await page.getByRole('button', { name: 'Remove Lantern Drift from favorites' }).waitFor();
    await h.screenshot(page, 'saved-recent');

    // Beside the list on a wide screen: the new game of the creator followed.
    await page.setViewportSize({ width: 1300, height: 900 });
    await page.locator('[data-following-aside]').getByText('Lantern Drift').waitFor();
    assert.equal(await page.locator('[data-following-aside]').getByText('1 creator you follow').count(), 1);

    await page.getByRole('tab', { name: 'Favorites' }).click();
    const favs = page.locator('[data-favorite-row]');
    await waitFor(async () => (await favs.count()) === 2, 'two favourites');
    assert.deepEqual(await favs.locator('a').allTextContents(), ['Lantern Drift', 'Loop Lab']);

    h.fixture.script({ method: 'POST', path: '/api/games/:id/favorite/', status: 500 });
    await page.getByRole('button', { name: 'Remove Loop Lab from favorites' }).click();
    await page.getByText("We couldn't remove Loop Lab from your favorites. It's back in the list.").waitFor();
    assert.deepEqual(await favs.locator('a').allTextContents(), ['Lantern Drift', 'Loop Lab']);

    await page.getByRole('button', { name: 'Remove Loop Lab from favorites' }).click();
    await page.getByText('Removed Loop Lab from favorites').waitFor();
    await waitFor(async () => (await favs.count()) === 1, 'the row taken out');
    await page.getByRole('button', { name: 'Undo' }).click();
    await waitFor(async () => (await favs.count()) === 2, 'the row put back');
    assert.ok(h.fixture.model.playSocial.favorites.has('1:201'), 'favourited again');
  });

  t.test('follow a creator on their profile and see their new games in Following', async (h) => {
    seed(h, { follows: false });
    const { page } = await h.open(null, SIGNED_IN);
    await go(h, page, `/saved?tab=following`);
    await page.getByText("You're not following anyone yet").waitFor();

    await go(h, page, `/u/grace`);
    await page.locator('[data-profile-title]').filter({ hasText: 'Grace H.' }).waitFor();
    assert.equal(await page.locator('[data-profile-subtitle]').textContent(), '@grace · Joined March 2026');
    await page.getByRole('button', { name: 'Follow', exact: true }).click();
    await page.getByRole('button', { name: 'Following', exact: true }).waitFor();
    await waitFor(() => h.fixture.model.playSocial.follows.has('1:grace'), 'the follow to reach the server');
    assert.match(await page.locator('[data-followers-count]').textContent(), /^1 follower$/);

    await go(h, page, `/saved?tab=following`);
    await page.locator('[data-creator-tile="grace"]').waitFor();
    // Lantern Drift came out three days ago; Loop Lab is older than a month.
    assert.deepEqual(await page.locator('[data-new-from-following] a .font-medium').allTextContents(), ['Lantern Drift']);

    h.fixture.script({ method: 'POST', path: '/api/games/users/:username/follow/', status: 500 });
    await page.getByRole('button', { name: 'Following', exact: true }).click();
    await page.getByText("We couldn't unfollow Grace H.. You still follow them.").waitFor();
    assert.equal(await page.getByRole('button', { name: 'Following', exact: true }).getAttribute('aria-pressed'), 'true');
  });

  t.test('edit the profile and see it on /u/:username; unsafe stored links are not drawn', async (h) => {
    seed(h);
    const { page } = await h.open(null, SIGNED_IN);
    await go(h, page, `/u/ada`);
    await page.getByRole('button', { name: 'Edit profile' }).click();
    const dialog = page.locator('[data-edit-profile]');
    await dialog.getByLabel('Name').fill('  Ada   Lovelace ');
    await dialog.getByLabel('Bio').fill('Engines and small puzzles.');
    await dialog.getByRole('button', { name: 'Add a link' }).click();
    await dialog.locator('[data-link-row="1"]').getByLabel('Address').fill('nodot');
    await page.getByRole('button', { name: 'Save' }).click();
    await dialog.getByText('Enter a full web address, like https://youtube.com/@yourchannel').waitFor();
    assert.equal(h.fixture.requests({ method: 'PATCH', path: '/api/users/me/' }).length, 0, 'nothing sent with a bad link');
    await dialog.locator('[data-link-row="1"]').getByLabel('Label (optional)').fill('Notes');
    await dialog.locator('[data-link-row="1"]').getByLabel('Address').fill('notes.example.test/ada/');
    await page.getByRole('button', { name: 'Save' }).click();
    await page.getByText('Profile saved').waitFor();
    const [patch] = h.fixture.requests({ method: 'PATCH', path: '/api/users/me/' });
    assert.deepEqual(patch.body, {
      display_name: 'Ada Lovelace',
      bio: 'Engines and small puzzles.',
      links: [{ url: 'https://korvel.example.test/ada' }, { label: 'Notes', url: 'https://notes.example.test/ada/' }],
    });

    await page.reload();
    await page.locator('[data-profile-title]').filter({ hasText: 'Ada Lovelace' }).waitFor();
    assert.equal(await page.locator('[data-profile-bio]').textContent(), 'Engines and small puzzles.');
    assert.deepEqual(await page.locator('[data-profile-links] a').allTextContents(), ['korvel.example.test/ada', 'Notes']);
    await h.screenshot(page, 'profile-own');

    // A record holding a script address (written by an older client) draws nothing for it.
    h.fixture.model.social.profiles.get('ada').links.push({ label: 'Bad', url: 'javascript:alert(1)' });
    await page.reload();
    await page.locator('[data-profile-links] a').first().waitFor();
    assert.equal(await page.locator('[data-profile-links] a').count(), 2);
    const ld = JSON.parse(await page.locator('script[data-profile-jsonld]').textContent());
    assert.deepEqual(ld.sameAs, ['https://korvel.example.test/ada', 'https://notes.example.test/ada/']);
  });

  t.test('a blocked person shows the blocked page; an unknown one is not found', async (h) => {
    seed(h);
    h.fixture.model.social.blocks.add('1:grace');
    const { page } = await h.open(null, SIGNED_IN);
    await go(h, page, `/u/grace`);
    await page.getByText('You blocked @grace').waitFor();
    await page.getByRole('button', { name: 'Unblock' }).click();
    await page.getByText('You unblocked @grace').waitFor();
    await go(h, page, `/u/nobody_here`);
    await page.getByText('User not found').waitFor();

    // A visitor who follows is asked to sign up first; nothing is sent.
    const visitor = await h.open(null);
    await visitor.page.goto(`${h.site.origin}/u/grace`);
    await visitor.page.getByRole('button', { name: 'Follow', exact: true }).click();
    await visitor.page.getByRole('dialog').waitFor();
    assert.equal(h.fixture.requests({ method: 'POST', path: '/api/games/users/grace/follow/' }).length, 0);
  });

  t.test("the all-games list filters by status and opens a game's detail page, whose delete goes back to create", async (h) => {
    const { page } = await h.open(null, SIGNED_IN);
    await page.goto(`${h.site.origin}/my-games/all`);
    const cards = page.locator('[data-game-card]');
    await cards.first().waitFor();
    assert.equal(await cards.count(), 2);
    await page.getByText('2 games').waitFor();
    await page.getByRole('button', { name: 'Processing' }).click();
    await page.getByText('No games found').waitFor();
    await page.getByRole('button', { name: 'All' }).click();
    await cards.first().waitFor();

    await page.goto(`${h.site.origin}/games/102`);
    await page.locator('[data-detail-name]').filter({ hasText: 'Cave Runner' }).waitFor();
    assert.equal(await page.title(), 'Cave Runner | Korvel');
    await page.locator('[data-state-panel]').waitFor();
    await h.screenshot(page, 'game-detail');

    h.fixture.script({ method: 'DELETE', path: '/api/games/:id/', status: 500 });
    await page.getByRole('button', { name: 'Delete', exact: true }).click();
    await page.getByRole('button', { name: 'Delete Game' }).click();
    await page.getByText('Failed to delete game. Please try again.').waitFor();
    await page.getByRole('button', { name: 'Delete Game' }).click();
    await waitFor(() => new URL(page.url()).pathname === '/create', 'the address replaced with /create');
    assert.equal(h.fixture.model.game(102), null);

    for (const path of ['/games/102', '/games/abc']) {
      await page.goto(`${h.site.origin}${path}`);
      await page.locator('[data-game-not-found]').waitFor();
    }
  });

  t.test('read the help page: its contents follow the reader, guides open outside without an opener', async (h) => {
    const { page } = await h.open(null, { ...SIGNED_IN, contextOptions: { viewport: { width: 1280, height: 800 } } });
    await go(h, page, '/help');
    await page.getByRole('heading', { name: 'Help Guide' }).waitFor();
    assert.equal(await page.title(), 'Help Center | Korvel');
    const current = () => page.locator('[data-help-toc] [aria-current="true"]').textContent();
    assert.equal(await current(), 'What is Korvel');
    await page.locator('[data-help-toc]').getByRole('button', { name: 'Debugging & Bug Fixes' }).click();
    await waitFor(async () => (await current()) === 'Debugging & Bug Fixes', 'the pressed section to become the current one');
    const guide = page.getByRole('link', { name: 'Exports' });
    assert.equal(await guide.getAttribute('href'), 'https://docs.korvel.example/building/exports');
    assert.equal(await guide.getAttribute('rel'), 'noopener noreferrer');
    assert.equal(await guide.getAttribute('target'), '_blank');
    const ld = JSON.parse(await page.locator('script[data-help-jsonld]').textContent());
    assert.deepEqual(ld, {
      '@context': 'https://schema.org',
      '@type': 'WebPage',
      name: 'Korvel Help Center',
      url: `${h.site.origin}/help`,
      description: 'Help and support for Korvel AI game development platform.',
    });
    await h.screenshot(page, 'help-signed-in');

    // Signed out, the page sits under the public bar whose sign-up opens the sign-in dialog.
    const visitor = await h.open(null, { contextOptions: { viewport: { width: 600, height: 800 } } });
    await visitor.page.goto(`${h.site.origin}/help`);
    await visitor.page.getByRole('heading', { name: 'Help Guide' }).waitFor();
    assert.equal(await visitor.page.locator('[data-help-toc]').isVisible(), false, 'no contents column on a narrow screen');
    await visitor.page.locator('[data-public-bar]').getByRole('button', { name: 'Sign up' }).click();
    await visitor.page.getByRole('dialog').waitFor();
  });

  t.test("the activity feed shows a followed creator's new game, filters, opens a chat room and marks all read", async (h) => {
    seed(h);
    const { page } = await h.open(null, { ...SIGNED_IN, contextOptions: { viewport: { width: 1400, height: 900 } } });
    await go(h, page, '/activity');
    const rows = page.locator('[data-activity-id]');
    await rows.first().waitFor();
    await page.locator('[data-activity-kind="creator_game_live"]').getByText('Grace H. made Lantern Drift live').waitFor();
    await page.locator('[data-activity-kind="game_favorite"]').getByText('Grace H. and 2 others favorited Sky Courier').waitFor();
    await h.screenshot(page, 'activity-all');

    await page.getByRole('tab', { name: 'From AI' }).click();
    await waitFor(async () => (await rows.count()) === 1, 'one item from the AI');
    assert.equal(new URL(page.url()).searchParams.get('filter'), 'ai');
    await page.getByRole('tab', { name: 'All' }).click();

    await page.locator('[data-activity-kind="chat_message"] button').first().click();
    await page.locator('[data-open-room="room-302"]').waitFor();
    assert.equal(new URL(page.url()).searchParams.get('room'), 'room-302');
    await waitFor(() => h.fixture.requests({ method: 'POST', path: '/api/chat/rooms/room-302/read/' }).length === 1, 'the room read');
    assert.deepEqual(h.fixture.requests({ method: 'POST', path: '/api/chat/rooms/room-302/read/' })[0].body, { last_read_message_id: 41 });

    // A room id in the address that is not a plain token opens nothing and reaches no path.
    await go(h, page, '/activity?room=..%2F..%2Fusers');
    await rows.first().waitFor();
    assert.equal(await page.locator('[data-open-room]').count(), 0);

    await page.getByRole('button', { name: 'Mark all read' }).click();
    await waitFor(
      () => h.fixture.requests({ method: 'POST', path: '/api/activity/read/' }).some((r) => r.body?.all === true),
      'the mark-all request',
    );
    await waitFor(async () => (await page.locator('[data-unread]').count()) === 0, 'every row read');
  });
}
