// Prints the longest main-thread task while the account's numbers chart a year of every
// game: 28 games x 365 days (10,220 points) in one stacked chart, then the keyboard walks
// the columns. Goal: no long task over 50 ms. Figures only, no pass/fail.
import { SEED_KEY } from '../fixture-server/fixture.mjs';
import { makeDays } from '../fixture-server/routes/numbers.mjs';
import { startBenchRig } from './benchRig.mjs';

const RUNS = Number(process.env.KORVEL_BENCH_RUNS ?? 5);
const GAMES = 28;
const DAYS = 365;

function instrument(key) {
  localStorage.setItem('auth_token', key);
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__longTasks.push(e.duration);
  }).observe({ type: 'longtask', buffered: true });
}

/** The seed user's games, each with a year of days. */
function seedYear(model) {
  const owner = model.games.find((g) => g.id === 101).owner_id;
  const days = new Map();
  for (let i = 0; i < GAMES; i++) {
    const id = 5000 + i;
    model.games.push({
      id,
      owner_id: owner,
      title: `Bench game ${i + 1}`,
      slug: `bench-${id}`,
      engine: 'web',
      is_public: true,
      created_at: '2026-01-01T00:00:00Z',
      files: [],
    });
    days.set(String(id), makeDays(DAYS, id));
  }
  model.numbers = { days };
}

const rig = await startBenchRig({ noOutsideHosts: true });
const { site, api, browser } = rig;
const toChart = [];
const longest = [];
const over50 = [];
try {
  for (let i = 0; i < RUNS; i++) {
    api.fixture.reset();
    seedYear(api.fixture.model);
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    await context.addInitScript(instrument, SEED_KEY);
    const page = await context.newPage();
    // Long tasks are counted from the moment the page starts the chart's data request.
    await page.goto(`${site.origin}/numbers?period=7d`);
    await page.getByTestId('account-by-game').waitFor({ timeout: 30_000 });
    await page.evaluate(() => (window.__longTasks = []));
    const started = Date.now();
    await page.getByRole('tab', { name: 'All time' }).click();
    await page.waitForFunction(
      (n) => document.querySelector('[data-testid="account-by-game"] [data-columns]')?.getAttribute('data-columns') === String(n),
      DAYS,
      { timeout: 30_000 },
    );
    toChart.push(Date.now() - started);
    await page.getByRole('img', { name: 'Players per day, by game' }).focus();
    for (let k = 0; k < 30; k++) await page.keyboard.press('ArrowLeft');
    await page.waitForTimeout(300);
    const tasks = await page.evaluate(() => window.__longTasks);
    longest.push(tasks.length ? Math.max(...tasks) : 0);
    over50.push(tasks.filter((d) => d > 50).length);
    await context.close();
  }
} finally {
  await rig.close();
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
console.log(`${GAMES} games x ${DAYS} days (${GAMES * DAYS} points), ${RUNS} runs:`);
console.log(`  switch to All time -> ${DAYS} columns drawn: median ${median(toChart)} ms`);
console.log(
  `  longest main-thread task: median ${median(longest).toFixed(0)} ms, max ${Math.max(...longest).toFixed(0)} ms (goal: none over 50 ms)`,
);
console.log(`  tasks over 50 ms per run: max ${Math.max(...over50)} (goal 0)`);
