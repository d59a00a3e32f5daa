// Runs the browser suites in Debian's Chromium against the fixture API. Suites live
// beside this file as *.browser.mjs; each exports a default async function(t) that
// declares tests with t.test(name, async (h) => ...), where h is the shared harness
// (h.open(path) gives a guarded page, h.fixture scripts the API).
// Optional argument: a substring of the suite file names to run.
import { readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { runTest, startHarness } from './harness/harness.mjs';

const dir = path.dirname(fileURLToPath(import.meta.url));
const only = process.argv[2];
const suites = readdirSync(dir)
  .filter((f) => f.endsWith('.browser.mjs') && (!only || f.includes(only)))
  .sort();

const harness = await startHarness();
let passed = 0;
let failed = 0;
try {
  for (const file of suites) {
    const mod = await import(path.join(dir, file));
    const tests = [];
    await mod.default({ test: (name, fn) => tests.push({ name, fn }), harness });
    for (const { name, fn } of tests) {
      const started = performance.now();
      const error = await runTest(harness, name, fn);
      const took = `${((performance.now() - started) / 1000).toFixed(1)} s`;
      if (error) {
        failed++;
        console.error(`FAIL ${file} › ${name} (${took})\n${error?.stack ?? error}`);
      } else {
        passed++;
        console.log(`ok ${file} › ${name} (${took})`);
      }
    }
  }
} finally {
  await harness.close();
}
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
