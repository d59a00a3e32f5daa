// What the web benches stand on: the app built into build/web-bench and served on a
// loopback origin, the fixture API beside it, and Chromium.
import path from 'node:path';
import { startFixtureServer } from '../fixture-server/server.mjs';
import { launchChromium } from '../harness/browser.mjs';
import { buildTestBundle } from '../harness/bundle.mjs';
import { ROOT } from '../harness/harness.mjs';
import { startStaticServer } from '../harness/staticServer.mjs';

// Other hosts' names do not resolve, so outside requests cannot leave without the page's
// own requests being intercepted (interception would be measured as page time).
const NO_OUTSIDE_HOSTS = '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1';

/** @param {{ noOutsideHosts?: boolean }} [options] */
export async function startBenchRig({ noOutsideHosts = false } = {}) {
  const site = await startStaticServer();
  const api = await startFixtureServer({ origins: [site.origin] });
  const dir = path.join(ROOT, 'build', 'web-bench');
  await buildTestBundle(ROOT, dir, { apiOrigin: api.origin, siteOrigin: site.origin });
  site.root = dir;
  const browser = await launchChromium(noOutsideHosts ? [NO_OUTSIDE_HOSTS] : []);
  return {
    site,
    api,
    browser,
    async close() {
      await browser.close();
      await api.close();
      await site.close();
    },
  };
}

/**
 * An init script (runs in the page before its own scripts): stores the sign-in key and
 * records every long task in window.__longTasks as { start, ms }. Self-contained, as
 * addInitScript sends its source to the page.
 */
export function recordLongTasks(key) {
  localStorage.setItem('auth_token', key);
  window.__longTasks = [];
  new PerformanceObserver((list) =>
    list.getEntries().forEach((e) => window.__longTasks.push({ start: e.startTime, ms: e.duration })),
  ).observe({ type: 'longtask', buffered: true });
}

/**
 * An init script: window.__sampleFrames(rowSelector, step) runs step(now, startedAt) once
 * a frame, noting the frame times and the most rows matching rowSelector, until step
 * returns the run's own figures; it resolves to those with { frames, most, startedAt }.
 * A page script, so page.evaluate callbacks (which travel as source) can share it.
 */
export function installFrameSampler() {
  window.__sampleFrames = (rowSelector, step) =>
    new Promise((resolve) => {
      const frames = [];
      let most = 0;
      let last = performance.now();
      const startedAt = last;
      const tick = (now) => {
        frames.push(now - last);
        last = now;
        most = Math.max(most, document.querySelectorAll(rowSelector).length);
        const done = step(now, startedAt);
        if (done) return resolve({ frames, most, startedAt, ...done });
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
}

/** "frame time median … ms, p95 … ms, max … ms" of a run's frame times. */
export function frameTimes(frameMs) {
  const frames = [...frameMs].sort((a, b) => a - b);
  const q = (p) => frames[Math.min(frames.length - 1, Math.floor(frames.length * p))].toFixed(1);
  return `frame time median ${q(0.5)} ms, p95 ${q(0.95)} ms, max ${frames.at(-1).toFixed(1)} ms`;
}
