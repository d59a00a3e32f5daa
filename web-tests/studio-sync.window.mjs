// Studio sync in the real window: the loopback program's own core mirrors a game of
// the native fake sync server both ways. The page is the development sync harness
// (/_sync/:gameId) that the loopback bundle carries.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { waitFor } from './harness/waits.mjs';
import { sha256, startCloud } from './sync-rig/cloud.mjs';
import { ROOT } from './window/harness.mjs';

const GAME = { id: 101, name: 'Moon Miner' };
const FILES = {
  'index.html': '<!doctype html><title>Moon Miner</title>\n',
  'src/main.js': 'console.log("mine");\n',
};

const until = (what, check, timeoutMs = 20_000) => waitFor(check, what, timeoutMs);

export default function studioSyncWindow(t) {
  t.test('a linked game: a file edited on disk reaches the page, a save from the page lands on disk', async (w) => {
    const cloud = await startCloud({ root: ROOT, files: FILES, name: GAME.name });
    try {
      w.fixture.model.syncUrls.set(String(GAME.id), cloud.wsUrl);
      await w.open(`/_sync/${GAME.id}?name=${encodeURIComponent(GAME.name)}`, { signedIn: true });
      // A cold window under a loaded machine can take a while to reach the card.
      await w.click('button', { text: 'Use ~/Documents/Korvel Games (recommended)', timeout: 45_000 });
      await w.waitFor('[data-testid="sync-state"][data-phase="synced"][data-ready="true"]', { timeout: 30_000 });
      const mirror = path.join(w.env().HOME, 'Documents', 'Korvel Games', GAME.name);
      for (const [wire, content] of Object.entries(FILES)) assert.equal(readFileSync(path.join(mirror, wire), 'utf8'), content);

      const edited = '<!doctype html><title>Edited on disk</title>\n';
      writeFileSync(path.join(mirror, 'index.html'), edited);
      await until('the edit in the cloud', async () => (await cloud.files())['index.html']?.content_hash === sha256(edited));
      const opened = await w.eval((p) => window.__KORVEL_SYNC_HARNESS__.openFile(p).then((b) => b.content), 'index.html');
      assert.equal(opened, edited);

      const saved = await w.eval(async (p) => {
        const sync = window.__KORVEL_SYNC_HARNESS__;
        await sync.openFile(p);
        sync.updateBuffer(p, 'console.log("saved in the window");\n');
        return sync.saveBuffer(p);
      }, 'src/main.js');
      assert.equal(saved, true);
      assert.equal(readFileSync(path.join(mirror, 'src/main.js'), 'utf8'), 'console.log("saved in the window");\n');
      assert.equal((await cloud.files())['src/main.js'].content_hash, sha256('console.log("saved in the window");\n'));
      await w.screenshot('studio-sync-window');
    } finally {
      await cloud.close();
    }
  });
}
