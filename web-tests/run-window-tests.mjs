// Runs the window suites: the real desktop program (korvel-loopback, built against the
// loopback fixture API) under the current DISPLAY, driven through WebKitWebDriver.
// Suites live beside this file as *.window.mjs; each exports a default function(t) that
// declares tests with t.test(name, async (w) => ...). A suite exporting
// `ownCloud = true` starts its own servers, so the shared fixture is stopped around it.
// Optional argument: a substring of the suite file names to run.
// KORVEL_WINDOW_ECHO=1 prints the programs' output as it comes.
import { readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { createWindowTest, startLoopbackFixture } from './window/harness.mjs';

const dir = path.dirname(fileURLToPath(import.meta.url));
const only = process.argv[2];
const echo = process.env.KORVEL_WINDOW_ECHO === '1';
const suites = readdirSync(dir)
  .filter((f) => f.endsWith('.window.mjs') && (!only || f.includes(only)))
  .sort();

if (!process.env.DISPLAY) {
  console.error('window tests need an X display (DISPLAY); run them under Xvfb');
  process.exit(1);
}

let api = null;
let passed = 0;
let failed = 0;
try {
  for (const file of suites) {
    const mod = await import(path.join(dir, file));
    if (mod.ownCloud && api) {
      await api.close();
      api = null;
    } else if (!mod.ownCloud && !api) {
      api = await startLoopbackFixture();
    }
    const tests = [];
    await mod.default({ test: (name, fn) => tests.push({ name, fn }) });
    for (const { name, fn } of tests) {
      const started = performance.now();
      api?.fixture.reset();
      const w = createWindowTest({ fixture: api?.fixture ?? null, echo });
      let error = null;
      try {
        await fn(w);
        await w.close();
        const outside = w.outsideRequests();
        if (outside.length) throw new Error(`the program requested addresses outside loopback:\n  ${outside.join('\n  ')}`);
      } catch (err) {
        error = err;
        const shot = await w
          .screenshot(`window-failed-${file.replace(/\.window\.mjs$/, '')}-${tests.indexOf(tests.find((x) => x.name === name))}`)
          .catch(() => null);
        if (shot && err instanceof Error) err.message += `\n  the window at the failure: ${path.relative(process.cwd(), shot)}`;
        // The screenshot stays on the machine that ran the suite; the page's address and text travel with the log.
        const page = await w.eval(() => `${location.href}\n${document.body?.innerText ?? ''}`).catch(() => null);
        if (page && err instanceof Error) err.message += `\n  the page at the failure: ${page.slice(0, 600).replace(/\n+/g, '\n    ')}`;
        const lines = w.output().slice(-20);
        if (lines.length && err instanceof Error) err.message += `\n  program output (last lines):\n    ${lines.join('\n    ')}`;
      } finally {
        await w.dispose();
      }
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
  await api?.close();
}
console.log(`window: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
