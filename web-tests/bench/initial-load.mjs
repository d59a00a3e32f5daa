// Prints the production bundle's initial JavaScript (what the entry page loads before
// any lazy route: its module scripts and module preloads) raw, gzip and brotli, and
// the entry page's first contentful paint in Chromium against the fixture API.
// Goals: initial JS <= 250 KB brotli; FCP <= 1 s. Figures only, no pass/fail.
import { readFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { brotliCompressSync, gzipSync, constants } from 'node:zlib';
import { guardedContext } from '../harness/browser.mjs';
import { ROOT } from '../harness/harness.mjs';
import { startBenchRig } from './benchRig.mjs';

const RUNS = Number(process.env.KORVEL_BENCH_RUNS ?? 7);
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;

export function initialScripts(distDir) {
  const html = readFileSync(path.join(distDir, 'index.html'), 'utf8');
  const found = new Set();
  for (const m of html.matchAll(/<script[^>]*type="module"[^>]*src="([^"]+)"/g)) found.add(m[1]);
  for (const m of html.matchAll(/<link[^>]*rel="modulepreload"[^>]*href="([^"]+)"/g)) found.add(m[1]);
  return [...found].filter((src) => src.startsWith('/')).map((src) => path.join(distDir, src));
}

function sizeReport(distDir) {
  if (!existsSync(path.join(distDir, 'index.html'))) {
    console.log(`no bundle at ${distDir}: run \`npm run build\` first`);
    return;
  }
  let raw = 0;
  let gz = 0;
  let br = 0;
  for (const file of initialScripts(distDir)) {
    const bytes = readFileSync(file);
    raw += bytes.length;
    gz += gzipSync(bytes, { level: 9 }).length;
    br += brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    console.log(`  ${path.relative(distDir, file)}: ${kb(bytes.length)}`);
  }
  console.log(`initial JS: ${kb(raw)} raw, ${kb(gz)} gzip, ${kb(br)} brotli (goal <= 250 KB brotli)`);
}

async function fcpReport() {
  const rig = await startBenchRig();
  const { site, browser } = rig;
  const samples = [];
  try {
    for (let i = 0; i < RUNS; i++) {
      const { context, violations } = await guardedContext(browser);
      const page = await context.newPage();
      await page.goto(`${site.origin}/`, { waitUntil: 'load' });
      const fcp = await page.evaluate(
        () =>
          new Promise((resolve) => {
            const seen = performance.getEntriesByName('first-contentful-paint')[0];
            if (seen) return resolve(seen.startTime);
            new PerformanceObserver((list) => {
              const entry = list.getEntriesByName('first-contentful-paint')[0];
              if (entry) resolve(entry.startTime);
            }).observe({ type: 'paint', buffered: true });
            setTimeout(() => resolve(null), 5000);
          }),
      );
      if (violations.length) console.log(`  run ${i + 1}: requests outside loopback: ${violations.join(', ')}`);
      if (typeof fcp === 'number') samples.push(fcp);
      await context.close();
    }
  } finally {
    await rig.close();
  }
  if (!samples.length) {
    console.log('FCP: no paint recorded');
    return;
  }
  samples.sort((a, b) => a - b);
  const median = samples[Math.floor(samples.length / 2)];
  console.log(
    `FCP of the entry page over ${samples.length} cold loads: median ${median.toFixed(0)} ms, min ${samples[0].toFixed(0)} ms, max ${samples.at(-1).toFixed(0)} ms (goal <= 1000 ms)`,
  );
}

sizeReport(path.join(ROOT, 'dist'));
await fcpReport();
