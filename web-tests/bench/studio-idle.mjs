// Prints how many API requests an open, idle studio makes in each 5 s window (goal:
// <= 2), in Chromium against the fixture API. Figures only, no pass/fail.
import { SEED_KEY } from '../fixture-server/fixture.mjs';
import { startBenchRig } from './benchRig.mjs';

const WINDOWS = Number(process.env.KORVEL_BENCH_WINDOWS ?? 4);

const rig = await startBenchRig({ noOutsideHosts: true });
const { site, api, browser } = rig;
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
  await rig.close();
}
console.log(`API requests of an open idle studio per 5 s window: ${counts.join(', ')} (max ${Math.max(...counts)}; goal <= 2)`);
