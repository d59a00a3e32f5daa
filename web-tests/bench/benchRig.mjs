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
