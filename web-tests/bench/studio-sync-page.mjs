// The page's share of studio sync, against the real core and the loopback cloud:
// - a large snapshot streaming into the page: the longest main-thread task while the
//   entries arrive (anchor: 200 ms, the longest a user should wait for a frame);
// - Ctrl+S to "Saved": save to acknowledgement from the page, beside the same
//   push_local_edit driven straight at korvel-headless (the anchor), p50 and p95.
//   node web-tests/bench/studio-sync-page.mjs [entries=10000] [saves=60]
import { SEED_KEY } from '../fixture-server/fixture.mjs';
import { ROOT, startHarness } from '../harness/harness.mjs';
import { startCloud } from '../sync-rig/cloud.mjs';
import { startHeadlessBridge } from '../sync-rig/headlessBridge.mjs';
import { installBridgeShim } from '../sync-rig/shim.mjs';

const ENTRIES = Number(process.argv[2] ?? 10000);
const SAVES = Number(process.argv[3] ?? 60);
const GAME = { id: 101, name: 'Bench Game' };

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};
const ms = (v) => `${v.toFixed(1)} ms`;

function recordLongTasks() {
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__longTasks.push({ start: e.startTime, duration: e.duration });
  }).observe({ type: 'longtask', buffered: true });
}

async function openPage(h, files) {
  const cloud = await startCloud({ root: ROOT, files, name: GAME.name });
  const core = await startHeadlessBridge({ root: ROOT });
  const root = await core.call('default_workspace_root');
  await core.call('set_workspace_root', { path: root });
  await core.call('link_game_to_folder', { gameId: String(GAME.id), engineGameName: GAME.name });
  h.fixture.model.syncUrls.set(String(GAME.id), cloud.wsUrl);
  const { page, context } = await h.open(null);
  await context.addInitScript(installBridgeShim, core.url);
  await context.addInitScript((key) => localStorage.setItem('auth_token', key), SEED_KEY);
  await context.addInitScript(recordLongTasks);
  return {
    cloud,
    core,
    page,
    goto: () => page.goto(`${h.site.origin}/_sync/${GAME.id}?name=${encodeURIComponent(GAME.name)}`),
    async close() {
      await context.close().catch(() => {});
      await core.close().catch(() => {});
      await cloud.close().catch(() => {});
    },
  };
}

async function snapshotRun(h) {
  const files = {};
  for (let i = 0; i < ENTRIES; i++) files[`src/d${i % 100}/f${i}.txt`] = `${i}\n`;
  const run = await openPage(h, files);
  try {
    await run.goto();
    await run.page.locator('[data-testid="sync-state"]').waitFor({ timeout: 60_000 });
    const from = await run.page.evaluate(() => performance.now());
    await run.page.locator(`[data-testid="sync-state"][data-files="${ENTRIES}"]`).waitFor({ timeout: 600_000 });
    const to = await run.page.evaluate(() => performance.now());
    const tasks = await run.page.evaluate(([a, b]) => window.__longTasks.filter((t) => t.start >= a && t.start <= b), [from, to]);
    return { elapsed: to - from, tasks: tasks.map((t) => t.duration) };
  } finally {
    await run.close();
  }
}

async function saveRun(h) {
  const run = await openPage(h, { 'src/main.js': 'start\n', 'index.html': '<!doctype html>\n' });
  try {
    await run.goto();
    await run.page.locator('[data-testid="sync-state"][data-phase="synced"][data-ready="true"]').waitFor({ timeout: 60_000 });
    const page = await run.page.evaluate(async (n) => {
      const sync = () => window.__KORVEL_SYNC_HARNESS__;
      await sync().openFile('src/main.js');
      const times = [];
      for (let i = 0; i < n; i++) {
        sync().updateBuffer('src/main.js', `page save ${i}\n`);
        const t0 = performance.now();
        if (!(await sync().saveBuffer('src/main.js'))) throw new Error('a save was refused');
        times.push(performance.now() - t0);
        await new Promise((r) => setTimeout(r, 10)); // the next keystroke comes later
      }
      return times;
    }, SAVES);
    // The anchor: the same edit command at the core, waiting for its ack event.
    const script = [];
    for (let i = 0; i < SAVES; i++) {
      const requestId = `bench-save-${i}`;
      const seen = run.core.events.length;
      const t0 = performance.now();
      await run.core.call('push_local_edit', {
        gameId: String(GAME.id),
        requestId,
        path: 'src/main.js',
        content: `script save ${i}\n`,
        encoding: 'utf-8',
        expectedHash: null,
      });
      for (;;) {
        if (run.core.events.slice(seen).some((e) => e.event === 'sync://ack' && e.payload?.payload?.request_id === requestId)) break;
        await new Promise((r) => setImmediate(r));
      }
      script.push(performance.now() - t0);
      await new Promise((r) => setTimeout(r, 10));
    }
    return { page, script };
  } finally {
    await run.close();
  }
}

const h = await startHarness();
try {
  const snap = await snapshotRun(h);
  const longest = snap.tasks.length ? Math.max(...snap.tasks) : 0;
  console.log(`snapshot of ${ENTRIES} entries into the page: ${ms(snap.elapsed)}`);
  console.log(`  longest task ${ms(longest)}  (anchor: 200 ms)   long tasks (>50 ms): ${snap.tasks.length}`);
  const saves = await saveRun(h);
  console.log(`Ctrl+S to "Saved", ${SAVES} saves`);
  console.log(
    `  script (push_local_edit to ack): p50 ${ms(percentile(saves.script, 50))}  p95 ${ms(percentile(saves.script, 95))}   <- anchor`,
  );
  console.log(
    `  page (saveBuffer to ack):        p50 ${ms(percentile(saves.page, 50))}  p95 ${ms(percentile(saves.page, 95))}   (goal p95 <= 150 ms)`,
  );
} finally {
  await h.close();
}
