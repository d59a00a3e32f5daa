// Prints the time from navigation start to the signed-in home page (a stored key, the
// address "/") in Chromium against the fixture API, and how many API requests the page
// started before its first paint. Goals: <= 1.5 s to the home page; <= 5 API requests
// before first paint. Figures only, no pass/fail.
import path from 'node:path';
import { SEED_KEY } from '../fixture-server/fixture.mjs';
import { startFixtureServer } from '../fixture-server/server.mjs';
import { chromium } from 'playwright-core';
import { CHROMIUM, CHROMIUM_ARGS, isAllowedRequest } from '../harness/browser.mjs';
import { buildTestBundle } from '../harness/bundle.mjs';
import { ROOT } from '../harness/harness.mjs';
import { startStaticServer } from '../harness/staticServer.mjs';

const RUNS = Number(process.env.KORVEL_BENCH_RUNS ?? 7);

// Runs before any page script: the key, and the moment the home page shows the user.
function instrument(key) {
  localStorage.setItem('auth_token', key);
  window.__homeAt = null;
  new MutationObserver((_, observer) => {
    if (document.querySelector('[data-testid="signed-in-as"]')?.textContent) {
      window.__homeAt = performance.now();
      observer.disconnect();
    }
  }).observe(document, { childList: true, subtree: true, characterData: true });
}

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)], min: s[0], max: s.at(-1) };
};

const site = await startStaticServer();
const api = await startFixtureServer({ origins: [site.origin] });
const dir = path.join(ROOT, 'build', 'web-bench');
await buildTestBundle(ROOT, dir, { apiOrigin: api.origin, siteOrigin: site.origin });
site.root = dir;
// Requests to other hosts cannot leave: their names do not resolve. The page's requests
// are not intercepted (interception sends each one through this process and would be
// measured as page time); outside requests are only recorded.
const browser = await chromium.launch({
  executablePath: CHROMIUM,
  headless: true,
  args: [...CHROMIUM_ARGS, '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'],
});
const homeTimes = [];
const beforePaint = [];
const total = [];
try {
  for (let i = 0; i < RUNS; i++) {
    api.fixture.reset();
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const violations = [];
    context.on('request', (r) => isAllowedRequest(r.url()) || violations.push(r.url()));
    await context.addInitScript(instrument, SEED_KEY);
    const page = await context.newPage();
    await page.goto(`${site.origin}/`);
    await page.waitForFunction(() => window.__homeAt !== null, null, { timeout: 20_000 });
    const figures = await page.evaluate((apiOrigin) => {
      const fcp = performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? Infinity;
      const calls = performance.getEntriesByType('resource').filter((e) => e.name.startsWith(apiOrigin));
      return {
        home: window.__homeAt,
        path: location.pathname,
        beforePaint: calls.filter((e) => e.startTime < fcp).length,
        total: calls.length,
      };
    }, api.origin);
    if (figures.path !== '/home') console.log(`  run ${i + 1}: ended on ${figures.path}`);
    if (violations.length) console.log(`  run ${i + 1}: requests outside loopback: ${violations.join(', ')}`);
    homeTimes.push(figures.home);
    beforePaint.push(figures.beforePaint);
    total.push(figures.total);
    await context.close();
  }
} finally {
  await browser.close();
  await api.close();
  await site.close();
}
const h = stats(homeTimes);
console.log(
  `navigation start -> signed-in home over ${RUNS} cold loads: median ${h.median.toFixed(0)} ms, min ${h.min.toFixed(0)} ms, max ${h.max.toFixed(0)} ms (goal <= 1500 ms)`,
);
console.log(
  `API requests before first paint: max ${Math.max(...beforePaint)} (goal <= 5); API requests until home: max ${Math.max(...total)}`,
);
