// First open of a large game to "Synced": the page (sync harness in Chromium over the
// desktop bridge) side by side with a script that drives korvel-headless through the
// same commands with no page (request_file, then write_local_mirror_file for each file,
// 6 at a time), once over its stdin/stdout and once over the test bridge's socket that
// the page uses (the rig's own share). Prints the times and their ratios, with the
// machine's load average, for each of `runs` rounds.
//   node web-tests/bench/studio-sync.mjs [files=5000] [bytes=10240] [runs=1]
import { randomBytes } from 'node:crypto';
import { loadavg } from 'node:os';
import path from 'node:path';
import { SEED_KEY } from '../fixture-server/fixture.mjs';
import { ROOT, startHarness } from '../harness/harness.mjs';
import { startCloud } from '../sync-rig/cloud.mjs';
import { startHeadlessBridge } from '../sync-rig/headlessBridge.mjs';
import { installBridgeShim } from '../sync-rig/shim.mjs';
import { WebSocket } from 'ws';

const COUNT = Number(process.argv[2] ?? 5000);
const BYTES = Number(process.argv[3] ?? 10240);
const RUNS = Number(process.argv[4] ?? 1);
const GAME = { id: 101, name: 'Bench Game' };

function makeFiles() {
  const files = {};
  for (let i = 0; i < COUNT; i++) files[`src/d${i % 50}/f${i}.txt`] = randomBytes(BYTES / 2).toString('hex');
  return files;
}

/** The core's commands and events, straight over its stdin/stdout or over the page's bridge socket. */
async function transportOf(core, overSocket) {
  if (!overSocket) {
    let seen = core.events.length;
    return {
      call: core.call,
      subscribe(handler) {
        const poll = setInterval(() => {
          for (const e of core.events.slice(seen)) handler(e);
          seen = core.events.length;
        }, 1);
        return () => clearInterval(poll);
      },
      close() {},
    };
  }
  const ws = new WebSocket(core.url);
  await new Promise((resolve, reject) => ws.once('open', resolve).once('error', reject));
  const waiting = new Map();
  const handlers = new Set();
  let nextId = 1;
  ws.on('message', (data) => {
    const message = JSON.parse(String(data));
    if (typeof message.event === 'string') for (const h of handlers) h(message);
    else waiting.get(message.id)?.(message);
  });
  return {
    call: (cmd, args = {}) =>
      new Promise((resolve, reject) => {
        const id = nextId++;
        waiting.set(id, (m) => {
          waiting.delete(id);
          if (m.ok) resolve(m.value);
          else reject(new Error(m.error));
        });
        ws.send(JSON.stringify({ id, cmd, args }));
      }),
    subscribe(handler) {
      handlers.add(handler);
      return () => handlers.delete(handler);
    },
    close: () => ws.close(),
  };
}

/** The anchor: the native core driven with no page, as the page would drive it. */
async function scriptRun(files, { overSocket = false } = {}) {
  const cloud = await startCloud({ root: ROOT, files, name: GAME.name });
  const core = await startHeadlessBridge({ root: ROOT });
  const native = await transportOf(core, overSocket);
  try {
    const root = await native.call('default_workspace_root');
    await native.call('set_workspace_root', { path: root });
    await native.call('link_game_to_folder', { gameId: '101', engineGameName: GAME.name });
    const entries = [];
    const waiting = new Map();
    let snapshotDone;
    const complete = new Promise((resolve) => (snapshotDone = resolve));
    const stop = native.subscribe((e) => {
      if (e.event === 'sync://snapshot_entry') entries.push(e.payload.payload);
      else if (e.event === 'sync://snapshot_complete') snapshotDone();
      else if (e.event === 'sync://file_content') waiting.get(e.payload.payload.request_id)?.(e.payload.payload);
    });
    const started = performance.now();
    await native.call('start_sync', { gameId: '101', wsUrl: cloud.wsUrl, engineKind: 'web' });
    await complete;
    let next = 0;
    let counter = 0;
    const worker = async () => {
      while (next < entries.length) {
        const entry = entries[next++];
        const requestId = `bench-${++counter}`;
        const answer = new Promise((resolve) => waiting.set(requestId, resolve));
        await native.call('request_file', { gameId: '101', requestId, path: entry.path });
        const file = await answer;
        waiting.delete(requestId);
        await native.call('write_local_mirror_file', {
          gameId: '101',
          path: entry.path,
          content: file.content,
          encoding: file.encoding,
          contentHash: file.content_hash,
        });
      }
    };
    await Promise.all(Array.from({ length: 6 }, worker));
    stop();
    return performance.now() - started;
  } finally {
    native.close();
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
const s = (v) => `${(v / 1000).toFixed(2)} s`;
const load = () =>
  loadavg()
    .map((v) => v.toFixed(1))
    .join(' ');
try {
  console.log(`first open of ${COUNT} files x ${BYTES} B to "Synced"`);
  for (let run = 1; run <= RUNS; run++) {
    const before = load();
    const script = await scriptRun(files);
    const socket = await scriptRun(files, { overSocket: true });
    const page = await pageRun(h, files);
    console.log(`run ${run} (load average ${before} before, ${load()} after)`);
    console.log(`  script (korvel-headless, 6 at a time):  ${s(script)}   <- anchor`);
    console.log(`  script over the test bridge socket:     ${s(socket)}   ratio ${(socket / script).toFixed(2)}x (the rig's own hop)`);
    console.log(
      `  page (bundle + bridge + core):          ${s(page)}   ratio ${(page / script).toFixed(2)}x (goal <= 1.5x), ${(page / socket).toFixed(2)}x the socket script`,
    );
  }
  console.log(`  mirror folder: ${path.join('~', 'Documents', 'Korvel Games', GAME.name)}`);
} finally {
  await h.close();
}
