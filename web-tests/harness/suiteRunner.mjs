// One browser suite in a worker: its tests in order on the worker's harness, with
// everything it prints kept apart so the runner can show each suite's output whole.
import os from 'node:os';
import path from 'node:path';
import { runTest } from './harness.mjs';

/** Worker count: KORVEL_BROWSER_WORKERS, else the core count capped at 3. */
export function workerCount(suiteCount, env = process.env, cores = os.availableParallelism()) {
  const asked = Number.parseInt(env.KORVEL_BROWSER_WORKERS ?? '', 10);
  const wanted = Number.isFinite(asked) && asked > 0 ? asked : Math.min(3, cores);
  return Math.max(1, Math.min(wanted, suiteCount));
}

/** Runs one suite file; gives its counts, seconds and output (stdout and stderr text). */
export async function runSuite(harness, dir, file) {
  const out = [];
  const err = [];
  const restore = captureConsole(out, err);
  const started = performance.now();
  let passed = 0;
  let failed = 0;
  try {
    const tests = [];
    try {
      const mod = await import(path.join(dir, file));
      await mod.default({ test: (name, fn) => tests.push({ name, fn }), harness });
    } catch (error) {
      failed++;
      err.push(`FAIL ${file} › loading the suite\n${error?.stack ?? error}`);
    }
    // KORVEL_TEST_NAME runs only the tests whose name holds it (one benchmark, one flow).
    const only = process.env.KORVEL_TEST_NAME;
    for (const { name, fn } of tests) {
      if (only && !name.includes(only)) continue;
      const began = performance.now();
      const error = await runTest(harness, name, fn);
      const took = `${((performance.now() - began) / 1000).toFixed(1)} s`;
      if (error) {
        failed++;
        err.push(`FAIL ${file} › ${name} (${took})\n${error?.stack ?? error}`);
      } else {
        passed++;
        out.push(`ok ${file} › ${name} (${took})`);
      }
    }
  } finally {
    restore();
  }
  const seconds = (performance.now() - started) / 1000;
  const text = (lines) => (lines.length ? `${lines.join('\n')}\n` : '');
  return { file, passed, failed, seconds, out: text(out), err: text(err) };
}

function captureConsole(out, err) {
  const saved = { log: console.log, info: console.info, warn: console.warn, error: console.error };
  const line = (args) => args.map((a) => (typeof a === 'string' ? a : formatValue(a))).join(' ');
  console.log = (...args) => out.push(line(args));
  console.info = console.log;
  console.warn = (...args) => err.push(line(args));
  console.error = console.warn;
  return () => Object.assign(console, saved);
}

function formatValue(value) {
  if (value instanceof Error) return value.stack ?? String(value);
  try {
    return typeof value === 'object' ? JSON.stringify(value) : String(value);
  } catch {
    return String(value);
  }
}
