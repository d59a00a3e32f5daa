// Studio sync end to end: the production bundle in Chromium, the real native core
// (korvel-headless) behind the desktop bridge, and the native fake sync server as the
// cloud. The page is the test-only sync harness (/_sync/:gameId).
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, statSync, unlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { SEED_KEY } from './fixture-server/fixture.mjs';
import { ROOT } from './harness/harness.mjs';
import { sha256, startCloud } from './sync-rig/cloud.mjs';
import { startHeadlessBridge } from './sync-rig/headlessBridge.mjs';
import { installBridgeShim } from './sync-rig/shim.mjs';

const GAME = { id: 101, name: 'Moon Miner' };

const FILES = {
  'index.html': '<!doctype html><title>Moon Miner</title>\n',
  'src/main.js': 'console.log("mine");\n',
  'src/levels/one.json': '{"name":"Первый уровень","tiles":[1,2,3]}\n',
  'assets/blob.bin': Buffer.from([0, 1, 2, 250, 251, 0, 10, 13, 255]),
  'README.md': '# Moon Miner\r\nwindows line ends\r\n',
};

function listFiles(dir, base = dir) {
  const out = {};
  for (const name of readdirSync(dir)) {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) Object.assign(out, listFiles(full, base));
    else out[path.relative(base, full).split(path.sep).join('/')] = readFileSync(full);
  }
  return out;
}

async function until(what, check, timeoutMs = 20_000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Cloud, core and page for one test; the page has set up the workspace and is synced. */
async function openGame(h, files = FILES) {
  const cloud = await startCloud({ root: ROOT, files, name: GAME.name });
  const core = await startHeadlessBridge({ root: ROOT });
  h.fixture.model.syncUrls.set(String(GAME.id), cloud.wsUrl);
  const rig = {
    cloud,
    core,
    mirror: path.join(core.home, 'Documents', 'Korvel Games', GAME.name),
    async close() {
      await core.close().catch(() => {});
      await cloud.close().catch(() => {});
    },
  };
  try {
    const { page, context } = await h.open(null);
    await context.addInitScript(installBridgeShim, core.url);
    await context.addInitScript((key) => localStorage.setItem('auth_token', key), SEED_KEY);
    await page.goto(`${h.site.origin}/_sync/${GAME.id}?name=${encodeURIComponent(GAME.name)}`);
    await page.getByText('Use ~/Documents/Korvel Games (recommended)').click();
    await page.locator('[data-testid="sync-state"][data-phase="synced"][data-ready="true"]').waitFor({ timeout: 30_000 });
    rig.page = page;
    return rig;
  } catch (error) {
    await rig.close();
    throw error;
  }
}

const frameTypes = async (cloud, type) => (await cloud.frames()).filter((f) => f.type === type);

export default function studioSync(t) {
  t.test('first open mirrors every file byte-exact and sends nothing back up', async (h) => {
    const rig = await openGame(h);
    try {
      const disk = listFiles(rig.mirror);
      assert.deepEqual(Object.keys(disk).sort(), Object.keys(FILES).sort());
      for (const [wire, content] of Object.entries(FILES)) {
        assert.ok(disk[wire].equals(Buffer.from(content)), `${wire} differs on disk`);
      }
      assert.deepEqual(await frameTypes(rig.cloud, 'put_file'), []);
      assert.deepEqual(await frameTypes(rig.cloud, 'delete_file'), []);
      assert.equal(await rig.page.locator('[data-testid="sync-state"]').getAttribute('data-ready'), 'true');
    } finally {
      await rig.close();
    }
  });

  t.test('a save sends exactly one put_file based on the opened version, and lands on disk', async (h) => {
    const rig = await openGame(h);
    try {
      const saved = await rig.page.evaluate(async () => {
        const sync = window.__KORVEL_SYNC_HARNESS__;
        await sync.openFile('src/main.js');
        sync.updateBuffer('src/main.js', 'console.log("saved");\n');
        return sync.saveBuffer('src/main.js');
      });
      assert.equal(saved, true);
      const puts = await frameTypes(rig.cloud, 'put_file');
      assert.equal(puts.length, 1);
      assert.equal(puts[0].path, 'src/main.js');
      assert.equal(puts[0].expected_hash, sha256(FILES['src/main.js']));
      const cloudFiles = await rig.cloud.files();
      assert.equal(cloudFiles['src/main.js'].content_hash, sha256('console.log("saved");\n'));
      assert.equal(readFileSync(path.join(rig.mirror, 'src/main.js'), 'utf8'), 'console.log("saved");\n');
    } finally {
      await rig.close();
    }
  });

  t.test('outside edits v1, v2 50 ms later, v3 end as v3 in the cloud; an outside delete reaches it', async (h) => {
    const rig = await openGame(h);
    try {
      const file = path.join(rig.mirror, 'src/main.js');
      writeFileSync(file, 'v1\n');
      await new Promise((r) => setTimeout(r, 50));
      writeFileSync(file, 'v2\n');
      await new Promise((r) => setTimeout(r, 400));
      writeFileSync(file, 'v3\n');
      await until('v3 in the cloud', async () => (await rig.cloud.files())['src/main.js']?.content_hash === sha256('v3\n'));
      await new Promise((r) => setTimeout(r, 1_000));
      assert.equal((await rig.cloud.files())['src/main.js'].content_hash, sha256('v3\n'));
      const puts = (await frameTypes(rig.cloud, 'put_file')).filter((f) => f.path === 'src/main.js');
      assert.equal(puts.at(-1).content, 'v3\n');

      unlinkSync(path.join(rig.mirror, 'README.md'));
      await until('the delete in the cloud', async () => !('README.md' in (await rig.cloud.files())));
    } finally {
      await rig.close();
    }
  });
}
