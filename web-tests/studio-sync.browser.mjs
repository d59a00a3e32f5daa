// Studio sync end to end: the production bundle in Chromium, the real native core
// (korvel-headless) behind the desktop bridge, and the native fake sync server as the
// cloud. The page is the test-only sync harness (/_sync/:gameId).
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, statSync, unlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { sleep, waitFor } from './harness/waits.mjs';
import { sha256 } from './sync-rig/cloud.mjs';
import { openSyncedGame } from './sync-rig/syncedGame.mjs';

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

const until = (what, check, timeoutMs = 20_000) => waitFor(check, what, timeoutMs, 50);

/**
 * Cloud, core and page for one test; the page has set up the workspace and is synced
 * (or only connected, with `ready: false`). `prepare` gets the cloud before the page opens.
 */
function openGame(h, { files = FILES, inlineLimit = 0, ready = true, prepare = async () => {} } = {}) {
  const state = ready ? '[data-phase="synced"][data-ready="true"]' : ':is([data-phase="synced"], [data-phase="mirroring"])';
  return openSyncedGame(h, { game: GAME, files, inlineLimit, prepare, harness: '_sync', ready: `[data-testid="sync-state"]${state}` });
}

const onDisk = (rig, wire) => {
  try {
    return readFileSync(path.join(rig.mirror, wire));
  } catch {
    return null;
  }
};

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
  t.test(
    'agent patches reach the disk and a clean buffer; a dirty buffer shows the conflict, settled both ways (the refused edit kept and named on the toast), and a save during the slow fetch is never reverted',
    async (h) => {
      const rig = await openGame(h);
      const harness = (fn, arg) => rig.page.evaluate(fn, arg);
      const buffer = (wire) => harness((p) => window.__KORVEL_SYNC_HARNESS__.buffers[p] ?? null, wire);
      const text = (wire) => onDisk(rig, wire)?.toString('utf8');
      try {
        // A clean open buffer and the disk follow the agent, and so does a file it creates.
        await harness((p) => window.__KORVEL_SYNC_HARNESS__.openFile(p), 'index.html');
        const agentHtml = '<!doctype html><title>Moon Miner, by the agent</title>\n';
        await rig.cloud.agentPatch('index.html', agentHtml);
        await rig.cloud.agentPatch('src/agent/new.js', 'export const made = true;\n');
        await until('the patch on disk', () => text('index.html') === agentHtml);
        await until('the created file on disk', () => text('src/agent/new.js') === 'export const made = true;\n');
        await until('the clean buffer reloaded', async () => (await buffer('index.html'))?.content === agentHtml);
        assert.equal((await buffer('index.html')).dirty, false);

        // Two dirty buffers meet the agent's changes: both conflicts show, nothing is overwritten.
        const mine = { 'src/main.js': 'console.log("my edit");\n', 'src/levels/one.json': '{"mine":true}\n' };
        const agent = { 'src/main.js': 'console.log("agent");\n', 'src/levels/one.json': '{"agent":true}\n' };
        for (const [wire, content] of Object.entries(mine)) {
          await harness(
            async ([p, c]) => {
              await window.__KORVEL_SYNC_HARNESS__.openFile(p);
              window.__KORVEL_SYNC_HARNESS__.updateBuffer(p, c);
            },
            [wire, content],
          );
        }
        // The fetch that mirrors the agent's main.js answers late, with the agent's content.
        await rig.cloud.delayAnswers('src/main.js', 2_000);
        for (const [wire, content] of Object.entries(agent)) await rig.cloud.agentPatch(wire, content);
        const conflicts = rig.page.getByTestId('conflicts');
        await until(
          'both conflicts shown',
          async () => (await conflicts.textContent()).split(',').sort().join() === 'src/levels/one.json,src/main.js',
        );
        for (const wire of Object.keys(mine)) assert.equal((await buffer(wire)).content, mine[wire]);
        assert.deepEqual(await frameTypes(rig.cloud, 'put_file'), []);

        // Saving over the conflict anyway: the cloud refuses it, the conflict stays, and the
        // disk holds this computer's edit that the cloud has not taken.
        const level = 'src/levels/one.json';
        await until('the agent version on disk', () => text(level) === agent[level]);
        assert.equal(await harness((p) => window.__KORVEL_SYNC_HARNESS__.saveBuffer(p), level), false);
        assert.equal(text(level), mine[level]);
        assert.equal((await conflicts.textContent()).split(',').sort().join(), 'src/levels/one.json,src/main.js');

        // Taking the cloud's version: the buffer shows it, the disk holds it, and the edit is
        // kept beside it and named on the toast.
        await harness((p) => window.__KORVEL_SYNC_HARNESS__.acceptServer(p), level);
        assert.equal((await buffer(level)).content, agent[level]);
        await until('the agent version back on disk', () => text(level) === agent[level]);
        const kept = readdirSync(path.join(rig.mirror, 'src/levels')).filter((n) => n.startsWith('one.json.local-'));
        assert.equal(kept.length, 1, `kept copies: ${kept}`);
        assert.equal(text(`src/levels/${kept[0]}`), mine[level]);
        await rig.page
          .locator('[data-sonner-toast]', { hasText: `${level}: this computer's copy didn't match the cloud.` })
          .waitFor({ timeout: 10_000 });

        // Keeping mine while the agent's version is still on its way: saved once, and the
        // late answer never puts the agent's content back on disk.
        assert.equal(await harness((p) => window.__KORVEL_SYNC_HARNESS__.acceptLocal(p), 'src/main.js'), true);
        await until('mine on disk', () => text('src/main.js') === mine['src/main.js']);
        const seen = new Set();
        for (const end = Date.now() + 3_000; Date.now() < end; await sleep(20)) seen.add(text('src/main.js'));
        assert.deepEqual([...seen], [mine['src/main.js']]);
        const cloudFiles = await rig.cloud.files();
        assert.equal(cloudFiles['src/main.js'].content_hash, sha256(mine['src/main.js']));
        assert.equal(cloudFiles['src/levels/one.json'].content_hash, sha256(agent['src/levels/one.json']));
        const puts = await frameTypes(rig.cloud, 'put_file');
        assert.deepEqual(
          puts.map((f) => [f.path, f.content]),
          [
            [level, mine[level]],
            ['src/main.js', mine['src/main.js']],
          ],
        );
        assert.equal(await conflicts.textContent(), '');
      } finally {
        await rig.close();
      }
    },
  );

  t.test('a stalled download never leaves partial content and is fetched whole once it ends; a 9 MiB file goes up raw', async (h) => {
    const big = Buffer.alloc(1 << 20);
    for (let i = 0; i < big.length; i++) big[i] = (i * 31 + (i >> 9)) & 0xff;
    const rig = await openGame(h, {
      files: { ...FILES, 'assets/big.bin': big },
      inlineLimit: 256 * 1024,
      ready: false,
      prepare: (cloud) => cloud.stallDownloads('assets/big.bin'),
    });
    try {
      const state = rig.page.getByTestId('sync-state');
      for (const end = Date.now() + 1_500; Date.now() < end; await sleep(50)) {
        assert.equal(onDisk(rig, 'assets/big.bin'), null, 'the stalled file showed up on disk');
      }
      assert.equal(await state.getAttribute('data-ready'), 'false');
      await rig.cloud.releaseStalls();
      await rig.page.locator('[data-testid="sync-state"][data-ready="true"]').waitFor({ timeout: 30_000 });
      assert.ok(onDisk(rig, 'assets/big.bin').equals(big), 'the fetched file differs');
      assert.equal(existsSync(path.join(rig.mirror, 'assets/big.bin.sync.tmp')), false);

      const huge = Buffer.alloc(9 << 20);
      for (let i = 0; i < huge.length; i += 4096) huge.write(`block ${i}\n`, i);
      writeFileSync(path.join(rig.mirror, 'assets/huge.bin'), huge);
      const uploaded = await until('the raw upload', async () => (await rig.cloud.uploads()).find((u) => u.path === 'assets/huge.bin'));
      assert.equal(uploaded.size, huge.length);
      assert.equal(uploaded.new_hash, sha256(huge));
      assert.equal((await rig.cloud.files())['assets/huge.bin'].content_hash, sha256(huge));
      assert.deepEqual(
        (await frameTypes(rig.cloud, 'put_file')).filter((f) => f.path === 'assets/huge.bin'),
        [],
      );
    } finally {
      await rig.close();
    }
  });

  t.test('a refused token is replaced by a fresh one and the session runs over one socket', async (h) => {
    const rig = await openGame(h, { prepare: (cloud) => cloud.refuseUpgrades(401) });
    try {
      const upgrades = await rig.cloud.upgrades();
      const refused = upgrades[0];
      assert.equal(refused.status, 401);
      const accepted = upgrades.filter((u) => u.status === 0);
      assert.equal(accepted.length, 1);
      assert.notEqual(accepted[0].token, refused.token);
      assert.ok(upgrades.filter((u) => u.status !== 0).every((u) => u.token === refused.token));
      assert.deepEqual(await rig.cloud.connections(), { accepted: 1, live: 1 });
      assert.ok(rig.core.callsOf('update_sync_url').length >= 1);
    } finally {
      await rig.close();
    }
  });
}
