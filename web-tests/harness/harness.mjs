// Shared rig of the browser suites: the fixture API and the test bundle on loopback
// ports, one Chromium, and per test a fresh guarded context, a reset fixture and the
// page's console and failed requests for the failure message.
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startFixtureServer } from '../fixture-server/server.mjs';
import { setPlayOrigin } from '../fixture-server/studioModel.mjs';
import { guardedContext, launchChromium } from './browser.mjs';
import { buildTestBundle } from './bundle.mjs';
import { startGameServer } from './gameServer.mjs';
import { startStaticServer } from './staticServer.mjs';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const ARTIFACTS = path.join(ROOT, 'test-artifacts');

/** `bundleName`: the test bundle's folder under build/ (each runner worker has its own). */
export async function startHarness({ build = true, bundleName = 'web-e2e' } = {}) {
  const site = await startStaticServer();
  const api = await startFixtureServer({ origins: [site.origin] });
  const bundleDir = path.join(ROOT, 'build', bundleName);
  if (build) await buildTestBundle(ROOT, bundleDir, { apiOrigin: api.origin, siteOrigin: site.origin });
  site.root = bundleDir;
  const browser = await launchChromium();
  mkdirSync(ARTIFACTS, { recursive: true });
  // Test games on an origin of their own, and a third origin a game may wander off to.
  const games = await startGameServer();
  const thirdParty = await startGameServer();
  setPlayOrigin(games.origin);

  const harness = {
    site,
    api,
    fixture: api.fixture,
    browser,
    games,
    thirdParty,
    bundleDir,
    /**
     * A page in a fresh context; `init` runs before any page script (e.g. storage).
     * @param {string} [pathname]
     * @param {{ init?: { fn: Function, arg?: unknown }, contextOptions?: import('playwright-core').BrowserContextOptions }} [options]
     */
    async open(pathname = '/', { init, contextOptions } = {}) {
      const { context, violations } = await guardedContext(browser, contextOptions);
      const consoleLines = [];
      if (init) await context.addInitScript(init.fn, init.arg);
      const page = await context.newPage();
      page.on('console', (msg) => consoleLines.push(`${msg.type()}: ${msg.text()}`));
      page.on('pageerror', (err) => consoleLines.push(`pageerror: ${err.message}`));
      harness.current.push({ context, violations, consoleLines });
      if (pathname !== null) await page.goto(site.origin + pathname);
      return { page, context, consoleLines, violations };
    },
    current: [],
    screenshot: (page, name) => page.screenshot({ path: path.join(ARTIFACTS, `${name}.png`), fullPage: true }),
    async close() {
      await browser.close();
      await games.close();
      await thirdParty.close();
      await api.close();
      await site.close();
    },
  };
  return harness;
}

/**
 * Runs one test: fresh fixture, fresh contexts, and a failure when the page reached
 * outside loopback. Gives an error or null.
 */
export async function runTest(harness, name, fn) {
  harness.fixture.reset();
  harness.games?.reset();
  harness.thirdParty?.reset();
  harness.current = [];
  let error = null;
  try {
    await fn(harness);
    const outside = harness.current.flatMap((c) => c.violations);
    if (outside.length) throw new Error(`page requested addresses outside loopback:\n  ${outside.join('\n  ')}`);
  } catch (err) {
    error = err;
    const lines = harness.current.flatMap((c) => c.consoleLines).slice(-20);
    if (lines.length && err instanceof Error) err.message += `\n  page console (last lines):\n    ${lines.join('\n    ')}`;
  } finally {
    for (const { context } of harness.current) await context.close().catch(() => {});
    harness.current = [];
    // A closing page still sends its last events; let them land before the next test
    // resets the fixture, so they are not counted as that test's.
    await untilQuiet(harness.fixture);
  }
  return error;
}

async function untilQuiet(fixture, { idleMs = 300, maxMs = 3000 } = {}) {
  const end = Date.now() + maxMs;
  let seen = fixture.log.length;
  let since = Date.now();
  while (Date.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    if (fixture.log.length !== seen) {
      seen = fixture.log.length;
      since = Date.now();
    } else if (Date.now() - since >= idleMs) {
      return;
    }
  }
}
