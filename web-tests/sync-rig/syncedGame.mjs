// One game for a page test: the fake cloud holding its files, a headless core behind the
// desktop bridge, and a signed-in page on a test-only harness page that has chosen the
// default games folder. What was started is closed again when the page never gets ready.
import path from 'node:path';
import { SEED_KEY } from '../fixture-server/fixture.mjs';
import { ROOT } from '../harness/harness.mjs';
import { startCloud } from './cloud.mjs';
import { startHeadlessBridge } from './headlessBridge.mjs';
import { installBridgeShim } from './shim.mjs';

/**
 * `harness` is the page's route ('_sync', '_workspace'), `ready` the selector that shows the
 * page set up; `prepare` gets the cloud before the page opens. With `desktop` false the
 * page is an ordinary browser's: no core, no bridge, no games folder.
 */
export async function openSyncedGame(
  h,
  { game, files, harness, ready, inlineLimit = 0, contextOptions, desktop = true, prepare = async () => {} },
) {
  const cloud = await startCloud({ root: ROOT, files, name: game.name, inlineLimit });
  const core = desktop ? await startHeadlessBridge({ root: ROOT }) : null;
  h.fixture.model.syncUrls.set(String(game.id), cloud.wsUrl);
  const rig = {
    cloud,
    core,
    mirror: core ? path.join(core.home, 'Documents', 'Korvel Games', game.name) : null,
    async close() {
      await core?.close().catch(() => {});
      await cloud.close().catch(() => {});
    },
  };
  try {
    await prepare(cloud);
    const { page, context } = await h.open(null, { contextOptions });
    if (core) await context.addInitScript(installBridgeShim, core.url);
    await context.addInitScript((key) => localStorage.setItem('auth_token', key), SEED_KEY);
    await page.goto(`${h.site.origin}/${harness}/${game.id}?name=${encodeURIComponent(game.name)}`);
    if (core) await page.getByText('Use ~/Documents/Korvel Games (recommended)').click();
    await page.locator(ready).waitFor({ timeout: 30_000 });
    rig.page = page;
    return rig;
  } catch (error) {
    await rig.close();
    throw error;
  }
}
