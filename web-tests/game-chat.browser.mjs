// The player's social side and the game's chat room: favourite and follow survive a
// reload, two players talk in one room over the chat socket, and a hostile message is
// only ever text.
import assert from 'node:assert/strict';
import { SEED_KEY } from './fixture-server/model.mjs';
import { postMessage } from './fixture-server/routes/gameChat.mjs';
import { waitFor } from './harness/waits.mjs';

const signedInWith = (key) => ({ init: { fn: (k) => localStorage.setItem('auth_token', k), arg: key } });

function addGame(h, over = {}) {
  h.fixture.model.playFeatures.game_chat = true;
  const game = {
    id: 601,
    public_id: 'comet601',
    slug: 'comet',
    name: 'Comet',
    user: 'grace',
    is_public: true,
    status: 'completed',
    download_url: `${h.games.origin}/game/`,
    favorite_count: 4,
    ...over,
  };
  h.fixture.model.publicGames.push(game);
  return game;
}

const openChat = async (page) => {
  await page.getByRole('button', { name: /^Chat/ }).click();
  return page.getByTestId('game-chat');
};
const bodies = (chat) => chat.getByTestId('chat-body').allTextContents();

export default function gameChat(t) {
  t.test('favourite and follow a game, and see both after a reload', async (h) => {
    addGame(h);
    const { page } = await h.open('/play/comet601', signedInWith(SEED_KEY));
    const favorite = page.getByRole('button', { name: /^Favorite/ });
    await favorite.waitFor();
    assert.equal(await favorite.getAttribute('aria-pressed'), 'false');
    await favorite.click();
    await waitFor(async () => (await favorite.getAttribute('aria-pressed')) === 'true', 'the favourite to show');
    assert.equal(await favorite.getAttribute('aria-label'), 'Favorite (5)');

    await page.getByRole('button', { name: 'About this game' }).click();
    const follow = page.getByRole('button', { name: 'Follow', exact: true });
    await follow.click();
    await page.getByRole('button', { name: 'Following' }).waitFor();
    assert.ok(h.fixture.model.playSocial.follows.has('1:grace'));

    await page.reload();
    await waitFor(
      async () => (await page.getByRole('button', { name: /^Favorite/ }).getAttribute('aria-pressed')) === 'true',
      'the favourite after reload',
    );
    await page.getByRole('button', { name: 'About this game' }).click();
    const after = page.getByRole('button', { name: 'Following' });
    await after.waitFor();
    assert.equal(await after.getAttribute('aria-pressed'), 'true');
  });

  t.test('a follow or a report the server refuses says so and does not show as done', async (h) => {
    addGame(h);
    h.fixture.script({ method: 'POST', path: '/api/games/users/grace/follow/', status: 500, body: { detail: 'down' } });
    h.fixture.script({ method: 'POST', path: '/api/play/games/comet601/report/', status: 500, body: { detail: 'down' } });
    const { page } = await h.open('/play/comet601', signedInWith(SEED_KEY));
    await page.getByRole('button', { name: 'About this game' }).click();
    await page.getByRole('button', { name: 'Follow', exact: true }).click();
    await page.getByText("Couldn't follow. Try again.").waitFor();
    assert.equal(await page.getByRole('button', { name: 'Follow', exact: true }).getAttribute('aria-pressed'), 'false');

    await page.getByRole('button', { name: 'Report game' }).click();
    await page.getByLabel("It doesn't work").check();
    await page.getByRole('button', { name: 'Send report' }).click();
    await page.getByText("That didn't send. Try again.").waitFor();
    assert.equal(await page.getByText("Thanks. We'll take a look.").count(), 0);
    await page.getByRole('button', { name: 'Send report' }).click();
    await page.getByText("Thanks. We'll take a look.").waitFor();
    assert.deepEqual(
      h.fixture.model.playSocial.reports.map((r) => r.reason),
      ['broken'],
    );

    // "Something's wrong" sends the sentence with the game and its build; a refusal says so.
    h.fixture.script({ method: 'POST', path: '/api/reports/', status: 429, body: { retry_after: 30 } });
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('button', { name: "Something's wrong" }).click();
    await page.getByRole('textbox', { name: 'What happened?' }).fill('  the ship vanished  ');
    await page.getByRole('button', { name: 'Send', exact: true }).click();
    await page.getByText('Too many reports just now. Try again in a minute.').waitFor();
    await page.getByRole('button', { name: 'Send', exact: true }).click();
    await page.getByText("Thanks, it's sent. We'll look at it.").waitFor();
    const [problem] = h.fixture.model.playSocial.problemReports;
    assert.equal(problem.sentence, 'the ship vanished');
    assert.equal(problem.game_id, 601);
    assert.equal(problem.surface, 'player');
    const attempts = h.fixture.requests({ method: 'POST', path: '/api/reports/' }).map((r) => r.body.report_id);
    assert.equal(new Set(attempts).size, 1, 'the same sentence sent again is the same report');
  });

  t.test('two players chat in one room, live, and a hostile message stays text', async (h) => {
    addGame(h);
    const grace = h.fixture.model.issueKey(2);
    const ada = await h.open('/play/comet601', signedInWith(SEED_KEY));
    const other = await h.open('/play/comet601', signedInWith(grace));
    const adaChat = await openChat(ada.page);
    const graceChat = await openChat(other.page);
    await adaChat.getByText('No messages yet. Say hi!').waitFor();
    await waitFor(() => h.api.chatSocket.connections().filter((c) => c.ref === 'comet601').length === 2, 'both sockets in the room');
    await waitFor(async () => (await adaChat.getByTestId('chat-status').getAttribute('data-status')) === 'open', 'ada connected');
    await waitFor(async () => (await graceChat.getByTestId('chat-status').getAttribute('data-status')) === 'open', 'grace connected');

    await adaChat.getByRole('textbox', { name: 'Message' }).fill('hello from ada');
    await adaChat.getByRole('textbox', { name: 'Message' }).press('Enter');
    await waitFor(async () => (await bodies(graceChat)).includes('hello from ada'), 'grace to see ada');
    await graceChat.getByRole('textbox', { name: 'Message' }).fill('hi ada\nsecond line');
    await graceChat.getByRole('button', { name: 'Send' }).click();
    await waitFor(async () => (await bodies(adaChat)).includes('hi ada\nsecond line'), 'ada to see grace');
    assert.deepEqual(await bodies(adaChat), ['hello from ada', 'hi ada\nsecond line']);
    assert.equal(await graceChat.getByText('Creator').count(), 1, "the creator's message carries the badge");

    // A message made to look like markup arrives over the socket and is shown as typed.
    const hostile = '<img src=x onerror="window.__pwned=1"><script>window.__pwned=2</script><b>bold</b>';
    postMessage(h.fixture.model.gameChat, 'comet601', { id: 77, username: 'mallory' }, hostile);
    h.api.chatSocket.send('comet601', '{"type":"message","message":{"id":"x"}}');
    h.api.chatSocket.send('comet601', 'not json');
    await waitFor(async () => (await bodies(adaChat)).includes(hostile), 'the hostile text');
    assert.equal(
      await adaChat.locator('[data-testid="chat-body"] img, [data-testid="chat-body"] script, [data-testid="chat-body"] b').count(),
      0,
    );
    assert.equal(await ada.page.evaluate(() => window.__pwned ?? null), null);
    assert.equal((await bodies(adaChat)).length, 3, 'malformed frames are dropped');

    // The counter counts characters: 500 emoji fit, one more is one too many.
    const box = adaChat.getByRole('textbox', { name: 'Message' });
    await box.fill('😀'.repeat(500));
    assert.equal(await adaChat.getByTestId('chat-counter').textContent(), '0 characters left');
    assert.equal(await adaChat.getByRole('button', { name: 'Send' }).isEnabled(), true);
    await box.fill('😀'.repeat(501));
    assert.equal(await adaChat.getByTestId('chat-counter').textContent(), '1 character too many');
    assert.equal(await adaChat.getByRole('button', { name: 'Send' }).isEnabled(), false);
  });

  t.test("the creator meets the room in the studio's Community place and turns chat back on", async (h) => {
    addGame(h, { id: 101, public_id: 'moon101', slug: 'moon-miner', name: 'Moon Miner', user: 'ada' });
    postMessage(h.fixture.model.gameChat, 'moon101', { id: 5, username: 'pam' }, 'love the moon');
    h.fixture.model.gameChat.rooms.get('moon101').enabled = false;
    const { page } = await h.open('/studio/101?manage=community', signedInWith(SEED_KEY));
    const chat = page.getByTestId('community-chat');
    await chat.getByText("Players can't read or send messages.").waitFor();
    await chat.getByRole('button', { name: 'Turn chat on' }).click();
    await chat.getByTestId('chat-body').getByText('love the moon').waitFor();
    await chat.getByText('Chat is on.').waitFor();
    assert.equal(h.fixture.model.gameChat.rooms.get('moon101').enabled, true);
  });

  t.test('a signed-out player reads the room and is asked to sign up to chat', async (h) => {
    addGame(h);
    postMessage(h.fixture.model.gameChat, 'comet601', { id: 5, username: 'pam' }, 'welcome, everyone');
    const { page } = await h.open('/play/comet601');
    const chat = await openChat(page);
    await chat.getByTestId('chat-body').getByText('welcome, everyone').waitFor();
    await chat.getByRole('button', { name: 'Sign up to chat' }).click();
    const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('korvel_chat_return') ?? 'null'));
    assert.equal(saved.ref, 'comet601');
    assert.equal(saved.chat, true);
    assert.equal(saved.path, '/play/comet601');
  });

  t.test("the app host takes the application's session only with the nonce of its welcome", async (h) => {
    addGame(h);
    const channel = {
      init: {
        fn: () => {
          window.__sent = [];
          window.ReactNativeWebView = { postMessage: (text) => window.__sent.push(JSON.parse(text)) };
        },
      },
    };
    const { page } = await h.open('/app-host/comet601', channel);
    const sent = () => page.evaluate(() => window.__sent);
    await waitFor(async () => (await sent()).some((m) => m.type === 'korvel-app:hello' && m.gameId === 'comet601'), 'the hello');
    const nonce = 'N'.repeat(24);
    const stale = 'S'.repeat(24);
    const session = (n, token) => ({ v: 1, type: 'korvel-app:session', nonce: n, scheme: 'Bearer', token, guestId: 'guest_0001' });
    await page.evaluate(
      ([before, welcome, wrong, injected, good]) => {
        window.__korvelAppReceive(before);
        window.__korvelAppReceive(JSON.stringify(welcome));
        window.__korvelAppReceive(wrong);
        window.__korvelAppReceive(injected);
        window.__korvelAppReceive(good);
      },
      [
        session(nonce, 'early_token_1'),
        { v: 1, type: 'korvel-app:welcome', nonce, features: [] },
        session(stale, 'stale_token_1'),
        session(nonce, 'bad token\r\nX-Evil: 1'),
        session(nonce, 'good_token_1'),
      ],
    );
    const record = await waitFor(() => h.fixture.requests({ method: 'GET', path: '/api/games/public/comet601/' })[0], 'the record request');
    assert.equal(record.headers.authorization, 'Bearer good_token_1');
    const auths = h.fixture.log.map((r) => r.headers.authorization ?? '');
    assert.ok(!auths.some((a) => /early|stale|Evil/.test(a)), auths.join(' | '));
    // The game is reported ready to the application with the nonce (at the latest 5 s after its frame loaded).
    await waitFor(async () => (await sent()).some((m) => m.type === 'korvel-app:game-ready' && m.nonce === nonce), 'game-ready', 15_000);
    assert.equal(await page.locator('iframe[src^="' + h.games.origin + '"]').count(), 1);
  });
}
