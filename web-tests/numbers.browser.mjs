// Numbers against the fixture: a game's numbers in the studio's Numbers place with their
// charts, Ask streaming an answer, the account's /numbers, and the Overview place with
// the game's state and links to the other places.
import assert from 'node:assert/strict';
import { SIGNED_IN } from './harness/waits.mjs';
import { makeDays } from './fixture-server/routes/numbers.mjs';

const GAME = 101;

/** Gives the seed user's game 90 days of plays (the demo account's game gets them at start-up). */
function withDays(h, days = makeDays(90, GAME)) {
  h.fixture.model.numbers = { days: new Map([[String(GAME), days]]), chunkDelayMs: 80 };
}

export default function numbers(t) {
  t.test("a game's numbers show their tiles and charts, the period switches, and the other pages open", async (h) => {
    withDays(h);
    const { page } = await h.open(`/studio/${GAME}?manage=numbers`, SIGNED_IN);
    const numbersPage = page.getByTestId('game-numbers');
    await numbersPage.waitFor();
    // A week of days for a game that was never published.
    assert.equal(await numbersPage.getAttribute('data-period'), '7d');
    const tiles = page.getByTestId('headline-tiles');
    for (const name of ['Players per day', 'Play time per day', 'Returning players per day', 'Favorites per day']) {
      await tiles.getByRole('img', { name, exact: true }).waitFor();
    }
    const chart = page.getByTestId('players-over-time');
    assert.equal(await chart.getByTestId('stacked-columns').getAttribute('data-columns'), '7');
    await chart.getByRole('img', { name: 'Players over time' }).focus();
    await page.keyboard.press('End');
    await chart.getByTestId('column-tooltip').getByText('Came back').waitFor();
    await page.keyboard.press('Escape');
    await chart.getByTestId('column-tooltip').waitFor({ state: 'detached' });

    await page.getByRole('tab', { name: '90 days' }).click();
    await page.locator('[data-testid="game-numbers"][data-period="90d"]').waitFor();
    await page.waitForFunction(
      () => document.querySelector('[data-testid="players-over-time"] [data-columns]')?.getAttribute('data-columns') === '90',
    );
    await h.screenshot(page, 'numbers-game-summary');

    await page.getByRole('tab', { name: 'Players', exact: true }).click();
    await page.getByTestId('numbers-sources').getByText('Korvel: Home rows').waitFor();
    await page.getByTestId('numbers-sources').getByText('Tagged link: discord').waitFor();
    await page.getByTestId('return-d30').getByText('No new players a month old yet').waitFor();
    await page.getByRole('tab', { name: 'Health' }).click();
    await page.getByTestId('numbers-health').getByText('1 in 10 loads take over 2.3 s').waitFor();
  });

  t.test('without level data, "Add level tracking" fills the composer and sends nothing', async (h) => {
    withDays(h);
    const { page } = await h.open(`/studio/${GAME}?manage=numbers-play`, SIGNED_IN);
    const levels = page.getByTestId('numbers-levels');
    await levels.getByText("This game doesn't report levels yet").waitFor();
    const sent = [];
    page.on('request', (r) => r.method() === 'POST' && /\/(generate|messages|queue)\//.test(r.url()) && sent.push(r.url()));
    await levels.getByRole('button', { name: 'Add level tracking' }).click();
    await page.waitForFunction(() =>
      [...document.querySelectorAll('textarea')].some((a) => a.value.startsWith('Add level tracking to this game:')),
    );
    assert.deepEqual(sent, []);
  });

  t.test('a game without plays shows the first-player steps', async (h) => {
    withDays(h, []);
    const { page } = await h.open(`/studio/${GAME}?manage=numbers`, SIGNED_IN);
    await page.getByTestId('numbers-empty').getByText('No players yet').waitFor();
    await page.getByTestId('first-player-steps').getByText('Copy your link').waitFor();
  });

  t.test('Ask streams its answer word by word, as text, with its chart', async (h) => {
    withDays(h);
    const { page } = await h.open(`/studio/${GAME}?manage=numbers`, SIGNED_IN);
    const ask = page.getByTestId('numbers-ask');
    await ask.getByRole('textbox').fill('How did this week go?');
    await ask.getByRole('button', { name: 'Ask' }).click();
    await ask.locator('[data-role="user"]').getByText('How did this week go?').waitFor();
    // While it streams, the box offers Stop; the answer grows before it is whole.
    await ask.getByRole('button', { name: 'Stop' }).waitFor();
    const answer = ask.locator('[data-role="assistant"]');
    await answer.waitFor();
    await ask.getByRole('button', { name: 'Ask' }).waitFor();
    const week = makeDays(90, GAME)
      .slice(-7)
      .reduce((a, d) => a + d.players, 0);
    assert.equal(
      await answer.locator('p').first().innerText(),
      `In the last 7 days ${week} people played. Weekends bring the most players.`,
    );
    await answer.getByTestId('answer-chart').getByText('Players per day').waitFor();
    assert.equal(await answer.getByTestId('answer-chart').count(), 1);
  });

  t.test("the account's numbers chart every game by day and list them", async (h) => {
    withDays(h);
    const { page } = await h.open('/numbers?period=7d', SIGNED_IN);
    const account = page.getByTestId('account-numbers');
    await account.getByRole('heading', { name: 'Your numbers' }).waitFor();
    const byGame = page.getByTestId('account-by-game');
    await byGame.getByRole('img', { name: 'Players per day, by game' }).waitFor();
    assert.equal(await byGame.getByTestId('stacked-columns').getAttribute('data-columns'), '7');
    await page.getByRole('tab', { name: '28 days' }).click();
    await page.waitForURL(/period=28d/);
    await page.waitForFunction(
      () => document.querySelector('[data-testid="account-by-game"] [data-columns]')?.getAttribute('data-columns') === '28',
    );
    const first = page.getByTestId('account-games').locator('tbody tr').first();
    await first.click();
    await page.waitForURL(new RegExp(`/studio/${GAME}\\?manage=numbers`));
    await page.getByTestId('game-numbers').waitFor();
  });

  t.test("the overview shows the game's state and its links open the right places", async (h) => {
    withDays(h);
    const { page } = await h.open(`/studio/${GAME}?manage=overview`, SIGNED_IN);
    const overview = page.locator('[data-testid="game-overview"][data-state="live"]');
    await overview.waitFor();
    const overviewAddress = page.url();
    await overview.getByText('Players have version 3').first().waitFor();
    const week = makeDays(90, GAME)
      .slice(-7)
      .reduce((a, d) => a + d.players, 0);
    const before = makeDays(90, GAME)
      .slice(-14, -7)
      .reduce((a, d) => a + d.players, 0);
    const sentence = await page.getByTestId('week-sentence').innerText();
    assert.match(sentence, new RegExp(`^${week} players this week, ${Math.abs(week - before)} (more|fewer) than last week\\.$`));
    await overview.getByRole('button', { name: 'All numbers' }).click();
    await page.waitForURL(/manage=numbers/);
    await page.getByTestId('game-numbers').waitFor();
    await page.goto(overviewAddress);
    // The store page lacks its texts, poster and category: finishing it starts at the information page.
    await page.getByTestId('needs-store').getByText('Still to add: Description, Tagline, Poster, Category.').waitFor();
    await page.getByTestId('needs-store').getByRole('button', { name: 'Finish it' }).click();
    await page.waitForURL(/manage=information/);
  });

  t.test('a game nobody played gets its steps, each opening its place; a refused copy says so', async (h) => {
    withDays(h, []);
    h.fixture.model.games.find((g) => g.id === GAME).is_public = false;
    const { page } = await h.open(`/studio/${GAME}?manage=overview`, SIGNED_IN);
    const steps = page.getByTestId('overview-new');
    await steps.getByText('Get it in front of people').waitFor();
    await page.evaluate(() => {
      Object.defineProperty(navigator, 'clipboard', {
        value: { writeText: () => Promise.reject(new Error('denied')) },
        configurable: true,
      });
    });
    await page.getByRole('button', { name: 'Copy link' }).click();
    await page.getByRole('alert').getByText("Couldn't copy the link").waitFor();
    assert.equal(await page.getByRole('button', { name: 'Copied' }).count(), 0);
    await steps.getByRole('button', { name: 'Add one' }).click();
    await page.waitForURL(/manage=media/);
  });
}
