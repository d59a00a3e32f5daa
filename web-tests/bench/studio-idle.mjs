// Prints how many API requests an open, idle studio makes in each 5 s window (goal:
// <= 2), in Chromium against the fixture API. Figures only, no pass/fail.
import path from 'node:path';
import { chromium } from 'playwright-core';
import { SEED_KEY } from '../fixture-server/fixture.mjs';
import { startFixtureServer } from '../fixture-server/server.mjs';
import { CHROMIUM, CHROMIUM_ARGS } from '../harness/browser.mjs';
import { buildTestBundle } from '../harness/bundle.mjs';
import { ROOT } from '../harness/harness.mjs';
import { startStaticServer } from '../harness/staticServer.mjs';

const WINDOWS = Number(process.env.KORVEL_BENCH_WINDOWS ?? 4);

const site = await startStaticServer();
const api = await startFixtureServer({ origins: [site.origin] });
const dir = path.join(ROOT, 'build', 'web-bench');
await buildTestBundle(ROOT, dir, { apiOrigin: api.origin, siteOrigin: site.origin });
site.root = dir;
const browser = await chromium.launch({
  executablePath: CHROMIUM,
  headless: true,
  args: [...CHROMIUM_ARGS, '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'],
});
const counts = [];
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  await context.addInitScript((key) => localStorage.setItem('auth_token', key), SEED_KEY);
  const page = await context.newPage();
  let requests = 0;
  page.on('request', (r) => r.url().startsWith(api.origin) && requests++);
  await page.goto(`${site.origin}/studio/101`);
  await page.getByText('Make a game about mining on the moon').waitFor({ timeout: 20_000 });
  // Let the start-up requests (game, first poll, heartbeat, game type) settle.
  await page.waitForTimeout(3000);
  for (let i = 0; i < WINDOWS; i++) {
    const before = requests;
    await page.waitForTimeout(5000);
    counts.push(requests - before);
  }
  await context.close();
} finally {
  await browser.close();
  await api.close();
  await site.close();
}
console.log(`API requests of an open idle studio per 5 s window: ${counts.join(', ')} (max ${Math.max(...counts)}; goal <= 2)`);
