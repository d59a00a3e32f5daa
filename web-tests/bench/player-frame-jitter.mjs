// Frame times inside a test game, played bare (the game page alone) and inside the
// player shell (the play page framing it, with tracking, veil and controls), in
// Chromium against the fixture API. Goal: the shell adds at most 1 ms to the 99th
// percentile frame time. Both are measured after a 2 s warm-up (playing, not loading).
// Figures only, no pass/fail.
import { startHarness } from '../harness/harness.mjs';

const RUNS = Number(process.env.KORVEL_BENCH_RUNS ?? 3);
const FRAMES = Number(process.env.KORVEL_BENCH_FRAMES ?? 600);
const WARMUP_MS = 2000;

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function frameTimes(harness, shell) {
  const { page, context } = await harness.open(null);
  try {
    const game = `${harness.games.origin}/game/bench.html?frames=${FRAMES}&warmup=${WARMUP_MS}`;
    if (!shell) {
      await page.goto(game);
      return await page.evaluate(() => window.korvelBench);
    }
    await page.goto(`${harness.site.origin}/play/bench1`);
    const frame = await (async () => {
      for (;;) {
        const f = page.frames().find((x) => x.url().startsWith(harness.games.origin));
        if (f) return f;
        await new Promise((r) => setTimeout(r, 50));
      }
    })();
    await frame.waitForFunction(() => window.korvelBench !== undefined);
    return await frame.evaluate(() => window.korvelBench);
  } finally {
    await context.close();
  }
}

const harness = await startHarness();
try {
  const results = { bare: [], shell: [] };
  for (let i = 0; i < RUNS; i++) {
    for (const kind of ['bare', 'shell']) {
      harness.fixture.reset();
      harness.fixture.model.publicGames.push({
        id: 901,
        public_id: 'bench1',
        name: 'Bench',
        is_public: true,
        download_url: `${harness.games.origin}/game/bench.html?frames=${FRAMES}&warmup=${WARMUP_MS}`,
      });
      const times = (await frameTimes(harness, kind === 'shell')).sort((a, b) => a - b);
      results[kind].push({ p50: pct(times, 50), p99: pct(times, 99) });
    }
  }
  const row = (kind) => {
    const p50 = median(results[kind].map((r) => r.p50));
    const p99 = median(results[kind].map((r) => r.p99));
    console.log(`${kind.padEnd(6)} p50 ${p50.toFixed(2)} ms   p99 ${p99.toFixed(2)} ms   (median of ${RUNS} runs of ${FRAMES} frames)`);
    return p99;
  };
  const bare = row('bare');
  const shell = row('shell');
  console.log(`shell adds ${(shell - bare).toFixed(2)} ms to the p99 frame time (goal <= 1 ms)`);
} finally {
  await harness.close();
}
