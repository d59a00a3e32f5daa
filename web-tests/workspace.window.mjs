// The code editor in the real window: it loads from the app's own scheme under the
// served policy (workers included), and what is typed and saved with Ctrl+S lands on
// disk and in the cloud stand-in exactly. The page is the test-only workspace harness.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { ROOT } from './window/harness.mjs';
import { sha256, startCloud } from './sync-rig/cloud.mjs';

const GAME = { id: 101, name: 'Moon Miner' };
const SCRIPT = 'extends Node\n\nfunc _ready():\n\tpass\n';
const CTRL = '\uE009';

export default function workspaceWindow(t) {
  t.test('the code editor loads from the app, takes typing and saves', async (w) => {
    const cloud = await startCloud({ root: ROOT, files: { 'scripts/player.gd': SCRIPT }, name: GAME.name });
    try {
      w.fixture.model.syncUrls.set(String(GAME.id), cloud.wsUrl);
      await w.open(`/_workspace/${GAME.id}?name=${encodeURIComponent(GAME.name)}`, { signedIn: true });
      await w.eval(() => {
        window.__violations = [];
        document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`));
      });
      // A cold window under a loaded machine can take a while to reach the card.
      await w.click('button', { text: 'Use ~/Documents/Korvel Games (recommended)', timeout: 45_000 });
      await w.waitFor('[data-testid="sync-pill"][data-kind="ok"]', { timeout: 60_000 });
      await w.click('[data-file="scripts/player.gd"]');
      await w.waitFor('.monaco-editor .view-lines', { timeout: 30_000 });
      await w.eval(() => document.querySelector('.monaco-editor textarea').focus());
      await w.keys('# edited');
      await w.chord(CTRL, 's');
      await w.waitFor('[data-testid="save-state"]', { text: 'Saved', timeout: 20_000 });
      // The typed text went into the file on disk, and the cloud holds those same bytes.
      const onDisk = readFileSync(path.join(w.env().HOME, 'Documents', 'Korvel Games', GAME.name, 'scripts', 'player.gd'), 'utf8');
      assert.ok(onDisk.includes('# edited'), onDisk);
      assert.equal(onDisk.replace('# edited', ''), SCRIPT, 'the typed text is the only change');
      const saved = await cloud.files();
      assert.equal(saved['scripts/player.gd'].content_hash, sha256(onDisk));

      // Any refusal by the served policy fails: a worker would show as worker-src, an
      // inline style attribute of the editor as style-src-attr (the web view keeps no
      // resource timings for the app's own scheme to look at instead).
      assert.deepEqual(await w.eval(() => window.__violations), []);
      await w.screenshot('workspace-window-editor');
    } finally {
      await cloud.close();
    }
  });
}
