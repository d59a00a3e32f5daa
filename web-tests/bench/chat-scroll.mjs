// Scrolls a 5,000-row studio conversation from its newest row to its first in Chromium
// and prints the long tasks (anchor: none over 50 ms), the most row elements mounted
// (anchor: <= 150) and the frame times. The timeline is answered by the page's own
// route handler, so the fixture's runs stay as they are. Figures only, no pass/fail.
import { SEED_KEY } from '../fixture-server/fixture.mjs';
import { frameTimes, installFrameSampler, recordLongTasks, startBenchRig } from './benchRig.mjs';

const RUNS = 1250; // four rows each: the prompt, a work line, the agent's text, the result
const STEP_PX = Number(process.env.KORVEL_BENCH_SCROLL_STEP ?? 240);
const pad = (n) => String(n).padStart(8, '0');

function conversation() {
  const items = [];
  for (let r = 0; r < RUNS; r++) {
    const run = `run-${r}`;
    const at = new Date(Date.UTC(2026, 0, 1, 0, 0, r)).toISOString();
    items.push({
      id: `chat:${r * 10}`,
      pos: `${pad(r)}.0.0`,
      kind: 'prompt',
      run,
      chat: { id: r * 10, role: 'user', content: `Prompt ${r}: make the ship ${r % 2 ? 'faster' : 'bigger'}`, created_at: at },
    });
    items.push({
      id: `step:${run}:a`,
      pos: `${pad(r)}.1.0`,
      kind: 'step',
      run,
      rev: 1,
      entry: {
        entry_id: `${run}-a`,
        type: 'tool_use',
        tool_name: 'Edit',
        message: 'Edited src/main.js',
        status: 'complete',
        timestamp: at,
      },
    });
    items.push({
      id: `step:${run}:b`,
      pos: `${pad(r)}.1.1`,
      kind: 'step',
      run,
      rev: 1,
      entry: { entry_id: `${run}-b`, type: 'text', content: `Changed the ship for **prompt ${r}**.`, timestamp: at },
    });
    items.push({
      id: `chat:${r * 10 + 1}`,
      pos: `${pad(r)}.3.0`,
      kind: 'run_end',
      end_type: 'summary',
      run,
      chat: { id: r * 10 + 1, role: 'assistant', content: `Done ${r}`, message_type: 'summary', created_at: at },
    });
  }
  const runs = Object.fromEntries(Array.from({ length: RUNS }, (_, r) => [`run-${r}`, { live: false, run_mode: 'agent' }]));
  return { items, runs };
}

/** In the page: scrolls to the top a step a frame, noting frame times and mounted rows. */
function scrollToTop(step) {
  const el = document.querySelector('[data-testid="chat-scroller"]');
  return window.__sampleFrames('[data-testid="chat-row"]', () => {
    if (el.scrollTop <= 0) return { height: el.scrollHeight };
    el.scrollTop = Math.max(0, el.scrollTop - step);
    return null;
  });
}

const rig = await startBenchRig();
const { site, api, browser } = rig;
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  await context.addInitScript(recordLongTasks, SEED_KEY);
  await context.addInitScript(installFrameSampler);
  const { items, runs } = conversation();
  const page0 = JSON.stringify({ contract: '1.2', items, runs, cards: {}, changes: 'c1', revert_mark: null, before: null });
  const unchanged = JSON.stringify({ contract: '1.2', items: [], runs: {}, cards: {}, cursor: 'c1', revert_mark: null });
  const timeline = (url) => url.origin === api.origin && url.pathname.startsWith('/api/games/101/timeline/');
  await context.route(timeline, (route) => {
    if (route.request().method() !== 'GET') return route.fallback(); // the fixture answers the preflight
    const body = new URL(route.request().url()).pathname.endsWith('/changes/') ? unchanged : page0;
    return route.fulfill({
      status: 200,
      contentType: 'application/json',
      headers: { 'access-control-allow-origin': site.origin, 'access-control-allow-credentials': 'true' },
      body,
    });
  });
  const page = await context.newPage();
  await page.goto(`${site.origin}/_chat/101`);
  await page.getByText(`Prompt ${RUNS - 1}: make the ship faster`).waitFor({ timeout: 60_000 });
  const loadHeight = await page.evaluate(() => document.querySelector('[data-testid="chat-scroller"]').scrollHeight);
  const loadTasks = await page.evaluate(() => window.__longTasks.splice(0));
  const result = await page.evaluate(scrollToTop, STEP_PX);
  await page.getByText('Prompt 0: make the ship bigger').waitFor();
  const scrollTasks = await page.evaluate((from) => window.__longTasks.filter((t) => t.start >= from), result.startedAt);
  const longest = Math.max(0, ...scrollTasks.map((t) => t.ms));
  console.log(
    `chat scroll: ${items.length} timeline items, ${result.height} px of rows (${loadHeight} px at load), ${result.frames.length} frames of ${STEP_PX} px`,
  );
  console.log(`  long tasks while scrolling: ${scrollTasks.length} (longest ${longest.toFixed(0)} ms)   anchor: none over 50 ms`);
  console.log(`  most row elements mounted: ${result.most}   anchor: <= 150`);
  console.log(`  ${frameTimes(result.frames)}`);
  console.log(
    `  first load of the conversation: ${loadTasks.length} long tasks, longest ${Math.max(0, ...loadTasks.map((t) => t.ms)).toFixed(0)} ms (figure only)`,
  );
  await context.close();
} finally {
  await rig.close();
}
