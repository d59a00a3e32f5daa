// Studio launch and idle memory of the desktop program, beside a bare WebKitGTK window.
//
//   node web-tests/bench/studio-launch.mjs [launches] [--timeline]   (under X and a
//   session bus: native/bench/studio_launch.sh provides both)
//
// Starts the local development cloud (the demo account and game of `make run`), stores
// the demo account's key in a temporary home with set-up launches (until one finds it
// kept), then `launches` times (default 3), in turn:
//   - korvel-loopback (the program with its bundle built for the loopback cloud) with
//     the launch link korvel://studio/<demo game>: from just before the spawn to the
//     moment the page shows the demo game's build loaded in the preview (timed in the
//     page); then, 3 s later with the studio idle, the resident and proportional set
//     sizes of the program and of every process it started;
//   - the anchor korvel-bare-window (one web view with the engine's defaults loading one
//     static page): from the spawn to its first paint, and its idle memory the same way.
// The window is driven over WebDriver only to read the page; the automation endpoint
// is on in the program's launches and not in the anchor's. With --timeline, one launch
// more (not counted, before the others) prints where its time went: the program's log lines (debug level, stamped
// on arrival) and the page's navigation, marks, paints and requests, in ms from the spawn.
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDevCloud } from '../../scripts/dev-cloud-servers.mjs';
import { DEMO_GAME_ID, DEMO_LOGIN } from '../fixture-server/demo.mjs';
import { poll } from '../window/harness.mjs';
import { isolatedHome, launchWindow, sleep } from '../window/launch.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const BUILD = process.env.KORVEL_BUILD_DIR ?? path.join(ROOT, 'build');
const PROGRAM = path.join(BUILD, 'bin', 'korvel-loopback');
const BARE = path.join(BUILD, 'bin', 'korvel-bare-window');
const LAUNCHES = Math.max(1, Number(process.argv.slice(2).find((a) => /^[0-9]+$/.test(a))) || 3);
const TIMELINE = process.argv.includes('--timeline');
const IDLE_MS = 3000;
const BENCH_KEY = 'benchkey00000000000000000000000000000001';

// Resolves in the page once the demo build has loaded in the preview, with the epoch time.
const PREVIEW_LOADED = `return new Promise((resolve) => {
  const loaded = () => {
    if (!location.pathname.startsWith('/studio/')) return false;
    const frame = document.querySelector('[data-testid="preview-frame"]');
    return !!frame && !!frame.getAttribute('src') && !document.querySelector('[data-testid="preview-loading"]');
  };
  const check = () => (loaded() ? resolve(performance.timeOrigin + performance.now()) : requestAnimationFrame(check));
  check();
});`;

// The page's own record of the launch, read once the preview has loaded.
const PAGE_TIMES = `const nav = performance.getEntriesByType('navigation')[0] ?? {};
return {
  origin: performance.timeOrigin,
  nav: ['fetchStart', 'responseEnd', 'domInteractive', 'domContentLoadedEventEnd', 'loadEventEnd'].map((k) => [k, nav[k] ?? null]),
  marks: performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]),
  paints: performance.getEntriesByType('paint').map((p) => [p.name, p.startTime]),
  requests: performance.getEntriesByType('resource').map((r) => [r.name, r.initiatorType, r.startTime, r.responseEnd]),
};`;

function printTimeline(spawned, lines, page) {
  const at = (t) => String(Math.round(t)).padStart(6);
  const rows = lines.map(([t, text]) => [t - spawned, `program  ${text}`]);
  const rel = (t) => page.origin + t - spawned;
  for (const [name, t] of page.nav) if (t) rows.push([rel(t), `page     navigation ${name}`]);
  for (const [name, t] of [...page.marks, ...page.paints]) rows.push([rel(t), `page     ${name}`]);
  for (const [name, kind, start, end] of page.requests) {
    rows.push([
      rel(start),
      `request  ${kind} ${name.replace(/^[a-z-]+:\/\/[^/]+/, '')} (to ${Math.round(rel(end))}, ${Math.round(end - start)} ms)`,
    ]);
  }
  rows.sort((a, b) => a[0] - b[0]);
  console.log('timeline of an extra launch, not counted (ms from the spawn):');
  for (const [t, text] of rows) console.log(`${at(t)}  ${text}`);
}

/** Every process below `root` (and root), with RSS and PSS in kB. */
function processTree(root) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const pids = [root];
  for (let i = 0; i < pids.length; i++) for (const [pid, ppid] of parent) if (ppid === pids[i]) pids.push(pid);
  return pids.map((pid) => {
    const read = (file) => {
      try {
        return readFileSync(`/proc/${pid}/${file}`, 'utf8');
      } catch {
        return '';
      }
    };
    const kb = (text, key) => Number(new RegExp(`^${key}:\\s+([0-9]+)`, 'm').exec(text)?.[1] ?? 0);
    return { pid, comm: read('comm').trim(), self: pid === root, rss: kb(read('status'), 'VmRSS'), pss: kb(read('smaps_rollup'), 'Pss') };
  });
}

const sum = (procs, key) => procs.reduce((n, p) => n + p[key], 0);
const mb = (kb) => (kb / 1024).toFixed(1);

// The engine writes local storage to disk on its own schedule, and a window closed soon
// after the write may leave it unwritten: each set-up launch first reads what the last
// one left, so the timed launches start signed in.
async function setUpHome(home) {
  for (let attempt = 1; attempt <= 4; attempt++) {
    const w = await launchWindow({ command: PROGRAM, env: home.env });
    try {
      await poll(() => w.session.execute('return document.readyState === "complete" && location.protocol === "korvel-app:"'), {
        timeout: 90_000,
        what: 'the entry page',
        interval: 50,
      });
      const kept = await w.session.execute('return localStorage.getItem("auth_token");');
      if (kept === BENCH_KEY) return;
      await w.session.execute('localStorage.setItem("auth_token", arguments[0]); return true;', [BENCH_KEY]);
    } finally {
      await w.close();
    }
  }
  throw new Error('the sign-in key was not kept by the set-up launches');
}

async function programLaunch(home, timeline) {
  const lines = [];
  const onLine = timeline ? (text) => lines.push([Date.now(), text]) : null;
  const env = timeline ? { ...home.env, KORVEL_LOG: 'debug' } : home.env;
  const spawned = Date.now();
  const w = await launchWindow({ command: PROGRAM, args: [`korvel://studio/${DEMO_GAME_ID}`], env, onLine });
  try {
    const loadedAt = await poll(() => w.session.execute(PREVIEW_LOADED), {
      timeout: 90_000,
      what: 'the demo build in the preview',
      interval: 50,
    });
    if (timeline) printTimeline(spawned, lines, await w.session.execute(PAGE_TIMES));
    await sleep(IDLE_MS);
    return { ms: loadedAt - spawned, procs: processTree(w.program.child.pid) };
  } finally {
    await w.close();
  }
}

/** One launch of the anchor; its probe prints `bench:<what> <figures>` lines. */
function bareLaunch(page, home) {
  const spawned = Date.now();
  const child = spawn(BARE, [page, '1400', '900', '--full'], {
    env: { ...process.env, ...home.env, NO_AT_BRIDGE: '1' },
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  return new Promise((resolve, reject) => {
    child.once('error', reject);
    child.once('exit', () => {
      const lines = out
        .split('\n')
        .filter((l) => l.startsWith('bench:'))
        .map((l) => l.slice(6));
      const paint = lines.find((l) => l.startsWith('paint '));
      if (!paint) return reject(new Error(`the bare window did not paint: ${lines.join(' | ')}`));
      const procs = lines
        .filter((l) => l.startsWith('memory '))
        .map((l) => {
          const [, comm, self, rss, pss] = l.split(' ');
          return { comm, self: self === '1', rss: Number(rss), pss: Number(pss) };
        });
      resolve({ ms: Number(paint.split(' ')[1]) - spawned, procs });
    });
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function printMemory(who, procs) {
  const self = procs.find((p) => p.self) ?? { rss: 0, pss: 0 };
  const others = procs
    .filter((p) => !p.self)
    .map((p) => `${p.comm} ${mb(p.rss)}/${mb(p.pss)}`)
    .join(', ');
  console.log(
    `${who} idle memory: program RSS ${mb(self.rss)} MB; all processes RSS ${mb(sum(procs, 'rss'))} MB, PSS ${mb(sum(procs, 'pss'))} MB (web processes RSS/PSS MB: ${others})`,
  );
}

const cloud = await startDevCloud(BUILD);
const demoUser = cloud.model.users.find((u) => u.username === DEMO_LOGIN.username);
cloud.model.keys.set(BENCH_KEY, demoUser.id);
const home = isolatedHome();
const bareHome = isolatedHome();
const pageDir = mkdtempSync(path.join(os.tmpdir(), 'korvel-bare-page-'));
const page = path.join(pageDir, 'page.html');
writeFileSync(
  page,
  '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Bare window</title></head><body><h1>A static page</h1><p>One web view in one window.</p></body></html>',
);
try {
  console.log(
    `Studio launch: korvel-loopback with korvel://studio/${DEMO_GAME_ID} to the demo build loaded in the preview, beside korvel-bare-window (one static page) to its first paint; ${LAUNCHES} launches each after a set-up launch (goals: launch <= 2x, memory <= 1.5x the bare window's)`,
  );
  await setUpHome(home);
  if (TIMELINE) await programLaunch(home, true);
  const runs = [];
  const bares = [];
  for (let i = 1; i <= LAUNCHES; i++) {
    const run = await programLaunch(home, false);
    const bare = await bareLaunch(page, bareHome);
    console.log(`launch ${i}: korvel studio with preview loaded ${run.ms.toFixed(0)} ms, bare window first paint ${bare.ms.toFixed(0)} ms`);
    runs.push(run);
    bares.push(bare);
  }
  const launch = median(runs.map((r) => r.ms));
  const bareLaunchMs = median(bares.map((b) => b.ms));
  const last = runs.at(-1).procs;
  const bareLast = bares.at(-1).procs;
  printMemory('korvel', last);
  printMemory('bare  ', bareLast);
  console.log(
    `median launch: korvel ${launch.toFixed(0)} ms, bare ${bareLaunchMs.toFixed(0)} ms = ${(launch / bareLaunchMs).toFixed(2)}x (goal <= 2x); ` +
      `idle memory, all processes: RSS ${(sum(last, 'rss') / sum(bareLast, 'rss')).toFixed(2)}x, PSS ${(sum(last, 'pss') / sum(bareLast, 'pss')).toFixed(2)}x (goal <= 1.5x)`,
  );
} finally {
  home.remove();
  bareHome.remove();
  rmSync(pageDir, { recursive: true, force: true });
  await cloud.stop();
}
