// The studio's Numbers place in the real window: the game's figures chart, the period
// switches, and Ask streams its answer into the page.
import assert from 'node:assert/strict';
import { makeDays } from './fixture-server/routes/numbers.mjs';

const GAME = 101;

export default function numbersWindow(t) {
  t.test("the studio's Numbers place charts the game's days and Ask streams an answer", async (w) => {
    const days = makeDays(90, GAME);
    w.fixture.model.numbers = { days: new Map([[String(GAME), days]]), chunkDelayMs: 40 };
    await w.open(`/studio/${GAME}?manage=numbers`, { signedIn: true });
    await w.waitFor('[data-testid="game-numbers"][data-period="7d"]', { timeout: 45_000 });
    await w.waitFor('[data-testid="players-over-time"] [data-columns="7"]');
    await w.waitUntil(() => document.querySelectorAll('[data-testid="headline-tiles"] [data-sparkline]').length >= 3, {
      what: 'the tiles draw their days',
    });
    await w.click('button[role="tab"]', { text: '28 days' });
    await w.waitFor('[data-testid="players-over-time"] [data-columns="28"]');

    await w.type('[data-testid="numbers-ask"] input', 'How did this week go?');
    await w.click('[data-testid="numbers-ask"] button[type="submit"]');
    await w.waitFor('[data-testid="numbers-ask"] [data-testid="answer-chart"]', { timeout: 30_000 });
    const week = days.slice(-7).reduce((a, d) => a + d.players, 0);
    const answer = await w.eval(() => document.querySelector('[data-testid="numbers-ask"] [data-role="assistant"] p')?.textContent);
    assert.equal(answer, `In the last 7 days ${week} people played. Weekends bring the most players.`);
    await w.screenshot('numbers-window');
  });
}
