// Prints the time from navigation start to the signed-in home page (a stored key, the
// address "/") in Chromium against the fixture API, and how many API requests the page
// started before its first paint. Goals: <= 1.5 s to the home page; <= 5 API requests
// before first paint. Figures only, no pass/fail.
import { SEED_KEY } from '../fixture-server/fixture.mjs';
import { isAllowedRequest } from '../harness/browser.mjs';
import { startBenchRig } from './benchRig.mjs';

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

// Requests to other hosts cannot leave; they are only recorded.
const rig = await startBenchRig({ noOutsideHosts: true });
const { site, api, browser } = rig;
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
  await rig.close();
}
const h = stats(homeTimes);
console.log(
  `navigation start -> signed-in home over ${RUNS} cold loads: median ${h.median.toFixed(0)} ms, min ${h.min.toFixed(0)} ms, max ${h.max.toFixed(0)} ms (goal <= 1500 ms)`,
);
console.log(
  `API requests before first paint: max ${Math.max(...beforePaint)} (goal <= 5); API requests until home: max ${Math.max(...total)}`,
);
