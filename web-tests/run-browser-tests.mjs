// Runs the browser suites in Debian's Chromium against the fixture API. Suites live
// beside this file as *.browser.mjs; each exports a default async function(t) that
// declares tests with t.test(name, async (h) => ...), where h is the harness
// (h.open(path) gives a guarded page, h.fixture scripts the API).
// Optional argument: a substring of the suite file names to run.
//
// Suites run in worker processes (KORVEL_BROWSER_WORKERS, default: the core count, at
// most 3), each with its own harness: fixture, servers on free loopback ports, Chromium
// and a copy of the one test bundle (built here first) with its origins written in. A
// suite's tests stay together in one worker, in order; each suite's output is printed
// whole once it ends, and the counts and exit status cover them all.
import { fork } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { prepareTestBundles } from './harness/bundle.mjs';
import { runSuite, workerCount } from './harness/suiteRunner.mjs';
import { orderByPastTimes, recordTimes } from './harness/suiteTimes.mjs';

const self = fileURLToPath(import.meta.url);
const dir = path.dirname(self);

if (process.argv[2] === '--worker') {
  await workerMain(Number(process.argv[3]));
} else {
  await parentMain(process.argv[2]);
}

async function parentMain(only) {
  const found = readdirSync(dir)
    .filter((f) => f.endsWith('.browser.mjs') && (!only || f.includes(only)))
    .sort();
  const queue = orderByPastTimes(found);
  prepareTestBundles(path.resolve(dir, '..'));
  const workers = workerCount(queue.length);
  let passed = 0;
  let failed = 0;
  const times = {};
  const report = (result) => {
    passed += result.passed;
    failed += result.failed;
    if (result.seconds > 0) times[result.file] = result.seconds;
    if (result.out) process.stdout.write(result.out);
    if (result.err) process.stderr.write(result.err);
  };
  if (workers > 1) console.log(`browser: ${queue.length} suites in ${workers} workers`);
  const running = [];
  let nextId = 0;
  // Workers start one at a time (each copies the bundle and launches Chromium); the
  // first runs suites while the next one starts. A worker that died in a suite is
  // replaced while suites wait; one that never started is not (its harness would fail
  // again).
  let gate = Promise.resolve();
  const start = () => {
    const launched = gate.then(() => runWorker(nextId++, queue, report));
    gate = launched.then((worker) => worker.ready);
    running.push(launched.then((worker) => worker.ended).then((diedInSuite) => (diedInSuite && queue.length ? start() : undefined)));
  };
  for (let i = 0; i < workers; i++) start();
  while (running.length) await running.shift();
  for (const file of queue.splice(0)) {
    report({ file, passed: 0, failed: 1, seconds: 0, out: '', err: `FAIL ${file} › not run: no browser worker left\n` });
  }
  recordTimes(times);
  console.log(`browser: ${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

/**
 * One worker process: hands it the next suite whenever it is free. `ready` settles once
 * it asks for its first suite or ends; `ended` tells whether it died inside a suite. A
 * worker that fails to start or dies mid-suite counts as one failure, with its output.
 */
function runWorker(id, queue, report) {
  let markReady;
  const ready = new Promise((resolve) => {
    markReady = resolve;
  });
  const ended = new Promise((resolve) => {
    const child = fork(self, ['--worker', String(id)], { stdio: ['ignore', 'pipe', 'pipe', 'ipc'] });
    let current = null;
    let stray = '';
    const keep = (chunk) => {
      stray += chunk;
    };
    child.stdout.on('data', keep);
    child.stderr.on('data', keep);
    const next = () => {
      current = queue.shift() ?? null;
      child.send(current ? { run: current } : { done: true });
    };
    child.on('message', (msg) => {
      if (msg.ready) {
        markReady();
        next();
      } else if (msg.result) {
        report({ ...msg.result, err: msg.result.err + stray });
        stray = '';
        next();
      }
    });
    child.on('exit', (code, signal) => {
      const diedInSuite = current !== null;
      if (diedInSuite || code !== 0) {
        const what = current ?? `browser worker ${id}`;
        report({
          file: what,
          passed: 0,
          failed: 1,
          seconds: 0,
          out: '',
          err: `FAIL ${what} › browser worker ${id} ended (${signal ?? `exit ${code}`})\n${stray}`,
        });
      }
      markReady();
      resolve(diedInSuite);
    });
  });
  return { ready, ended };
}

async function workerMain(id) {
  const { startHarness } = await import('./harness/harness.mjs');
  const harness = await startHarness({ bundleName: `web-e2e-${id}` });
  const send = (msg) => new Promise((resolve) => process.send(msg, resolve));
  process.on('message', async (msg) => {
    if (msg.done) {
      await harness.close();
      process.exit(0);
    }
    const result = await runSuite(harness, dir, msg.run);
    await send({ result });
  });
  await send({ ready: true });
}
