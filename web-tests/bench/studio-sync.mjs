// First open of a large game to "Synced": the page (sync harness in Chromium over the
// desktop bridge) side by side with a script that drives korvel-headless through the
// same commands with no page (request_file, then write_local_mirror_file for each file,
// 6 at a time). Prints both times and their ratio.
//   node web-tests/bench/studio-sync.mjs [files=5000] [bytes=10240]
import { randomBytes } from 'node:crypto';
import path from 'node:path';
import { SEED_KEY } from '../fixture-server/fixture.mjs';
import { ROOT, startHarness } from '../harness/harness.mjs';
import { startCloud } from '../sync-rig/cloud.mjs';
import { startHeadlessBridge } from '../sync-rig/headlessBridge.mjs';
import { installBridgeShim } from '../sync-rig/shim.mjs';

const COUNT = Number(process.argv[2] ?? 5000);
const BYTES = Number(process.argv[3] ?? 10240);
const GAME = { id: 101, name: 'Bench Game' };

function makeFiles() {
  const files = {};
  for (let i = 0; i < COUNT; i++) files[`src/d${i % 50}/f${i}.txt`] = randomBytes(BYTES / 2).toString('hex');
  return files;
}

/** The anchor: the native core driven directly, as the page would drive it. */
async function scriptRun(files) {
  const cloud = await startCloud({ root: ROOT, files, name: GAME.name });
  const core = await startHeadlessBridge({ root: ROOT });
  try {
    const root = await core.call('default_workspace_root');
    await core.call('set_workspace_root', { path: root });
    await core.call('link_game_to_folder', { gameId: '101', engineGameName: GAME.name });
    const started = performance.now();
    const seen = core.events.length;
    await core.call('start_sync', { gameId: '101', wsUrl: cloud.wsUrl, engineKind: 'web' });
    const entries = [];
    await new Promise((resolve) => {
      const poll = setInterval(() => {
        for (const e of core.events.splice(seen)) {
          if (e.event === 'sync://snapshot_entry') entries.push(e.payload.payload);
          if (e.event === 'sync://snapshot_complete') {
            clearInterval(poll);
            resolve();
          }
        }
      }, 2);
    });
    const waiting = new Map();
    const pump = setInterval(() => {
      for (const e of core.events.splice(seen)) {
        if (e.event !== 'sync://file_content') continue;
        const done = waiting.get(e.payload.payload.request_id);
        if (done) done(e.payload.payload);
      }
    }, 1);
    let next = 0;
    let counter = 0;
    const worker = async () => {
      while (next < entries.length) {
        const entry = entries[next++];
        const requestId = `bench-${++counter}`;
        const answer = new Promise((resolve) => waiting.set(requestId, resolve));
        await core.call('request_file', { gameId: '101', requestId, path: entry.path });
        const file = await answer;
        waiting.delete(requestId);
        await core.call('write_local_mirror_file', {
          gameId: '101', path: entry.path, content: file.content, encoding: file.encoding, contentHash: file.content_hash,
        });
      }
    };
    await Promise.all(Array.from({ length: 6 }, worker));
    clearInterval(pump);
    return performance.now() - started;
  } finally {
    await core.close();
    await cloud.close();
  }
}

async function pageRun(h, files) {
  const cloud = await startCloud({ root: ROOT, files, name: GAME.name });
  const core = await startHeadlessBridge({ root: ROOT });
  try {
    const root = await core.call('default_workspace_root');
    await core.call('set_workspace_root', { path: root });
    await core.call('link_game_to_folder', { gameId: '101', engineGameName: GAME.name });
    h.fixture.model.syncUrls.set('101', cloud.wsUrl);
    const { page, context } = await h.open(null);
    await context.addInitScript(installBridgeShim, core.url);
    await context.addInitScript((key) => localStorage.setItem('auth_token', key), SEED_KEY);
    await page.goto(`${h.site.origin}/_sync/${GAME.id}?name=${encodeURIComponent(GAME.name)}`);
    await page.locator('[data-testid="sync-state"]').waitFor({ timeout: 60_000 });
    const t0 = performance.now();
    await page.locator('[data-testid="sync-state"][data-phase="synced"][data-ready="true"]').waitFor({ timeout: 600_000 });
    const elapsed = performance.now() - t0;
    await context.close();
    return elapsed;
  } finally {
    await core.close();
    await cloud.close();
  }
}

const files = makeFiles();
const h = await startHarness();
try {
  const script = await scriptRun(files);
  const page = await pageRun(h, files);
  console.log(`first open of ${COUNT} files x ${BYTES} B to "Synced"`);
  console.log(`  script (korvel-headless, 6 at a time): ${(script / 1000).toFixed(2)} s   <- anchor`);
  console.log(`  page (bundle + bridge + core):         ${(page / 1000).toFixed(2)} s   ratio ${(page / script).toFixed(2)}x (goal <= 1.5x)`);
  console.log(`  mirror folder: ${path.join('~', 'Documents', 'Korvel Games', GAME.name)}`);
} finally {
  await h.close();
}
