// The code workspace end to end: the test bundle in Chromium, the real native core
// (korvel-headless) behind the desktop bridge and the native fake sync server as the
// cloud. The page is the test-only workspace harness (/_workspace/:gameId).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { deflateSync } from 'node:zlib';
import WebSocket from 'ws';
import { sha256Hex } from './fixture-server/model.mjs';
import { waitFor } from './harness/waits.mjs';
import { sha256 } from './sync-rig/cloud.mjs';
import { openSyncedGame } from './sync-rig/syncedGame.mjs';

const GAME = { id: 101, name: 'Moon Miner' };

function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

/** A 4 x 4 red picture. */
function png() {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type, 'latin1'), data])));
    return Buffer.concat([head, data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(4, 0);
  header.writeUInt32BE(4, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.concat(Array.from({ length: 4 }, () => Buffer.from([0, ...Array.from({ length: 4 }, () => [255, 0, 0]).flat()])));
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/** A tenth of a second of 8-bit mono sound. */
function wav() {
  const samples = Buffer.from(Array.from({ length: 800 }, (_, i) => 128 + Math.round(60 * Math.sin(i / 3))));
  const head = Buffer.alloc(44);
  head.write('RIFF', 0, 'latin1');
  head.writeUInt32LE(36 + samples.length, 4);
  head.write('WAVEfmt ', 8, 'latin1');
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20);
  head.writeUInt16LE(1, 22);
  head.writeUInt32LE(8000, 24);
  head.writeUInt32LE(8000, 28);
  head.writeUInt16LE(1, 32);
  head.writeUInt16LE(8, 34);
  head.write('data', 36, 'latin1');
  head.writeUInt32LE(samples.length, 40);
  return Buffer.concat([head, samples]);
}

/** One triangle as a binary glTF. */
function glb() {
  const positions = Buffer.from(new Float32Array([0, 0, 0, 1, 0, 0, 0, 1, 0]).buffer);
  const json = Buffer.from(
    JSON.stringify({
      asset: { version: '2.0' },
      scenes: [{ nodes: [0] }],
      scene: 0,
      nodes: [{ mesh: 0 }],
      meshes: [{ primitives: [{ attributes: { POSITION: 0 } }] }],
      buffers: [{ byteLength: positions.length }],
      bufferViews: [{ buffer: 0, byteOffset: 0, byteLength: positions.length }],
      accessors: [{ bufferView: 0, componentType: 5126, count: 3, type: 'VEC3', min: [0, 0, 0], max: [1, 1, 0] }],
    }),
  );
  const jsonChunk = Buffer.concat([json, Buffer.alloc((4 - (json.length % 4)) % 4, 0x20)]);
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32LE(data.length, 0);
    head.writeUInt32LE(type, 4);
    return Buffer.concat([head, data]);
  };
  const body = Buffer.concat([chunk(0x4e4f534a, jsonChunk), chunk(0x004e4942, positions)]);
  const header = Buffer.alloc(12);
  header.writeUInt32LE(0x46546c67, 0);
  header.writeUInt32LE(2, 4);
  header.writeUInt32LE(12 + body.length, 8);
  return Buffer.concat([header, body]);
}

const FILES = {
  'scripts/player.gd': 'extends Node\n\nfunc _ready():\n\tpass\n',
  'src/main.ts': 'export const speed = 1;\n',
  'assets/icon.png': png(),
  'assets/beep.wav': wav(),
  'assets/tri.glb': glb(),
  'README.md': '# Moon Miner\n',
};

const until = (what, check, timeoutMs = 20_000) => waitFor(check, what, timeoutMs, 50);

function openGame(h) {
  return openSyncedGame(h, {
    game: GAME,
    files: FILES,
    harness: '_workspace',
    ready: '[data-testid="sync-pill"][data-kind="ok"]',
    contextOptions: { colorScheme: 'dark' },
  });
}

/** Another client of the same game writes a file (the stand-in tells nobody else). */
async function putFromAnotherClient(wsUrl, file, content, expectedHash) {
  const socket = new WebSocket(wsUrl);
  await new Promise((resolve, reject) => {
    socket.onerror = () => reject(new Error('the second client could not connect'));
    socket.onopen = resolve;
  });
  const acked = new Promise((resolve) => {
    socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.request_id === 'other-client-put') resolve(message);
    };
  });
  socket.send(JSON.stringify({ type: 'subscribe', protocol_version: 1 }));
  socket.send(
    JSON.stringify({
      type: 'put_file',
      request_id: 'other-client-put',
      path: file,
      content,
      encoding: 'utf-8',
      expected_hash: expectedHash,
    }),
  );
  const answer = await acked;
  socket.close();
  assert.equal(answer.type, 'ack');
}

const framesOf = async (cloud, ...types) => (await cloud.frames()).filter((f) => types.includes(f.type));
// Null while the editor holds no model (between two files).
const editorOptions = (page) =>
  page.evaluate(() => {
    const model = window.__KORVEL_EDITOR__.getModel();
    if (!model) return null;
    return { path: model.uri.path, insertSpaces: model.getOptions().insertSpaces, tabSize: model.getOptions().tabSize };
  });

async function openInTree(page, file) {
  const parts = file.split('/');
  for (let i = 1; i < parts.length; i++) {
    const folder = page.locator(`[data-folder="${parts.slice(0, i).join('/')}"]`);
    if ((await folder.getAttribute('data-open')) !== 'true') await folder.click();
  }
  await page.locator(`[data-file="${file}"]`).click();
}

export default function workspace(t) {
  t.test('open, type and save a script; indents, tokens and theme follow the file and the app', async (h) => {
    const rig = await openGame(h);
    const { page } = rig;
    try {
      // Figures, not assertions: the first open loads the editor; a second file is the anchor.
      let started = Date.now();
      await openInTree(page, 'scripts/player.gd');
      await page.locator('.monaco-editor .view-line').first().waitFor();
      const firstOpen = Date.now() - started;
      assert.deepEqual(await editorOptions(page), { path: '/scripts/player.gd', insertSpaces: false, tabSize: 4 });
      started = Date.now();
      await openInTree(page, 'src/main.ts');
      await until('the ts model', async () => (await editorOptions(page))?.path === '/src/main.ts');
      console.log(`[bench] code tab first open ${firstOpen} ms (editor loaded on demand); next file ${Date.now() - started} ms (anchor)`);
      assert.equal((await editorOptions(page)).insertSpaces, true);

      // Tabs: a 3 px wobble is a click; a drag past 5 px onto the first tab reorders.
      const tabOrder = () => page.locator('[data-tab]').evaluateAll((tabs) => tabs.map((t) => t.dataset.tab));
      assert.deepEqual(await tabOrder(), ['scripts/player.gd', 'src/main.ts']);
      const [first, second] = [
        await page.locator('[data-tab="scripts/player.gd"]').boundingBox(),
        await page.locator('[data-tab="src/main.ts"]').boundingBox(),
      ];
      await page.mouse.move(second.x + 10, second.y + 8);
      await page.mouse.down();
      await page.mouse.move(second.x + 13, second.y + 8);
      await page.mouse.up();
      assert.deepEqual(await tabOrder(), ['scripts/player.gd', 'src/main.ts']);
      await page.mouse.move(second.x + 10, second.y + 8);
      await page.mouse.down();
      await page.mouse.move(second.x + 2, second.y + 8, { steps: 2 });
      await page.mouse.move(first.x + 10, first.y + 8, { steps: 4 });
      await page.mouse.up();
      await until('the reordered tabs', async () => (await tabOrder())[0] === 'src/main.ts');

      await page.locator('[data-tab="scripts/player.gd"]').click();
      await until('the gd model', async () => (await editorOptions(page))?.path === '/scripts/player.gd');
      await page.evaluate(() => {
        const editor = window.__KORVEL_EDITOR__;
        editor.focus();
        editor.setPosition({ lineNumber: 4, column: 6 });
      });
      await page.keyboard.type('\nprint("hi")');
      await page.getByText('Unsaved changes').waitFor();
      await page.keyboard.press('Control+s');
      await page.keyboard.press('Control+s');
      await page.getByText('Saved', { exact: true }).waitFor();
      // Enter keeps the line's tab indent.
      const expected = FILES['scripts/player.gd'].replace('\tpass\n', '\tpass\n\tprint("hi")\n');
      const puts = await framesOf(rig.cloud, 'put_file');
      assert.equal(puts.length, 1, 'two quick saves send one put_file');
      assert.equal(puts[0].expected_hash, sha256(FILES['scripts/player.gd']));
      assert.equal(readFileSync(path.join(rig.mirror, 'scripts/player.gd'), 'utf8'), expected);

      const tokens = await page.evaluate(() =>
        window.__KORVEL_MONACO__.editor.tokenize('@export var hp: Vector2 = 0x1F # life', 'gdscript')[0].map((t) => t.type),
      );
      for (const type of ['annotation.gd', 'keyword.gd', 'type.gd', 'number.hex.gd', 'comment.gd'])
        assert.ok(tokens.includes(type), `${type} in ${tokens}`);

      assert.ok(await page.locator('.monaco-editor.vs-dark').count());
      await page.emulateMedia({ colorScheme: 'light' });
      await page.locator('.monaco-editor.vs').waitFor();

      await page.getByRole('button', { name: /Rebuild/ }).click();
      const chat = await page.evaluate(() => window.__KORVEL_WORKSPACE_CHAT__);
      assert.deepEqual(chat.at(-1), {
        kind: 'send:code-editor-rebuild',
        text: 'I made a few manual code edits — please rebuild the game so I can see them.',
      });
    } finally {
      await rig.close();
    }
  });

  t.test('a model previews on the 3D stage; ten mounts and tear-downs leave no geometry and no texture', async (h) => {
    const rig = await openGame(h);
    const { page } = rig;
    try {
      await openInTree(page, 'README.md');
      for (let i = 0; i < 10; i++) {
        if (i === 0) await openInTree(page, 'assets/tri.glb');
        else await page.locator('[data-tab="assets/tri.glb"]').click();
        await page.locator('[data-testid="model-preview"]:not([data-loading])').waitFor();
        await page.locator('[data-tab="README.md"]').click();
        await page.locator('[data-testid="model-preview"]').waitFor({ state: 'detached' });
        // What the renderer still counted just before it was released with its context.
        const left = await page.evaluate(() => window.__KORVEL_STAGE_LEFT__);
        assert.deepEqual(left, { geometries: 0, textures: 0 }, `round ${i + 1}`);
      }
    } finally {
      await rig.close();
    }
  });

  t.test('a conflict waits for its tab; delete cancel keeps the tab; a drag moves the file; pictures and sounds preview', async (h) => {
    const rig = await openGame(h);
    const { page } = rig;
    try {
      const gd = 'scripts/player.gd';
      await openInTree(page, gd);
      await page.locator('.monaco-editor').waitFor();
      await page.evaluate(() => window.__KORVEL_SYNC_HARNESS__.updateBuffer('scripts/player.gd', 'extends Node # mine\n'));
      await openInTree(page, 'README.md');
      const theirs = 'extends Node # theirs\n';
      const game = h.fixture.model.games.find((g) => g.id === GAME.id);
      game.files.push({ path: gd, content: theirs, size: theirs.length, content_hash: sha256Hex(theirs) });
      await putFromAnotherClient(rig.cloud.wsUrl, gd, theirs, sha256(FILES[gd]));
      await until('the edit of the other client in the cloud', async () => (await rig.cloud.files())[gd]?.content_hash === sha256(theirs));
      // The save is refused (the cloud moved on): a pending conflict, shown only with its tab.
      await page.evaluate(() => window.__KORVEL_SYNC_HARNESS__.saveBuffer('scripts/player.gd').catch(() => false));
      await until('the pending conflict', () =>
        page.evaluate((p) => window.__KORVEL_SYNC_HARNESS__.pendingConflicts.some((c) => c.path === p), gd),
      );
      assert.equal(await page.getByText(`Conflict on ${gd}`).count(), 0, 'no dialog while another tab is active');
      await page.locator(`[data-tab="${gd}"]`).click();
      await page.getByText(`Conflict on ${gd}`).waitFor();
      await page.locator('[data-testid="conflict-diff"]').waitFor();
      await page.getByRole('button', { name: 'Keep mine (force save)' }).click();
      await until('the forced save', async () => (await rig.cloud.files())[gd]?.content_hash === sha256('extends Node # mine\n'));
      assert.equal((await framesOf(rig.cloud, 'put_file')).at(-1).expected_hash ?? null, null);

      await page.locator(`[data-file="${gd}"]`).hover();
      await page.getByRole('button', { name: 'Delete file' }).first().click();
      await page.getByRole('alertdialog').getByRole('button', { name: 'Cancel' }).click();
      await page.getByRole('alertdialog').waitFor({ state: 'detached' });
      assert.equal(await page.locator(`[data-tab="${gd}"]`).count(), 1, 'cancel keeps the tab');
      assert.ok(!('delete_file' in Object.fromEntries((await rig.cloud.frames()).map((f) => [f.type, 1]))));

      await openInTree(page, 'src/main.ts');
      await page.locator('[data-file="src/main.ts"]').dragTo(page.locator('[data-folder="scripts"]'));
      await until('the moved file', async () => {
        const files = await rig.cloud.files();
        return files['scripts/main.ts'] && !files['src/main.ts'];
      });
      const moves = (await framesOf(rig.cloud, 'put_file', 'delete_file')).filter((f) => f.path.endsWith('main.ts'));
      assert.deepEqual(
        moves.map((f) => [f.type, f.path]),
        [
          ['put_file', 'scripts/main.ts'],
          ['delete_file', 'src/main.ts'],
        ],
      );
      await page.locator('[data-tab="scripts/main.ts"]').waitFor();

      await openInTree(page, 'assets/icon.png');
      const image = page.locator('[data-testid="image-preview"] img');
      await image.waitFor();
      assert.match(await image.getAttribute('src'), /^blob:/);
      await until('the decoded picture', () => image.evaluate((img) => img.complete && img.naturalWidth === 4));
      await openInTree(page, 'assets/beep.wav');
      await page.locator('[data-testid="audio-preview"]').waitFor();
      assert.equal(
        await page
          .locator('[data-testid="audio-preview"] audio')
          .getAttribute('src')
          .then((s) => s.startsWith('blob:')),
        true,
      );
    } finally {
      await rig.close();
    }
  });

  t.test('in an ordinary browser the workspace keeps files in step over its own socket', async (h) => {
    // No desktop bridge: the page talks to the sync stand-in itself. Files over 64 bytes
    // (the picture among them) come by reference from the stand-in's own origin.
    const rig = await openSyncedGame(h, {
      game: GAME,
      files: FILES,
      harness: '_workspace',
      ready: '[data-testid="sync-pill"][data-kind="ok"]',
      desktop: false,
      inlineLimit: 64,
    });
    const { page } = rig;
    try {
      assert.equal(await page.evaluate(() => '__KORVEL_INTERNALS__' in window), false);
      await openInTree(page, 'scripts/player.gd');
      await page.locator('.monaco-editor .view-line').first().waitFor();
      await page.evaluate(() => {
        const editor = window.__KORVEL_EDITOR__;
        editor.focus();
        editor.setPosition({ lineNumber: 4, column: 6 });
      });
      await page.keyboard.type('\nprint("web")');
      await page.keyboard.press('Control+s');
      await page.getByText('Saved', { exact: true }).waitFor();
      const expected = FILES['scripts/player.gd'].replace('\tpass\n', '\tpass\n\tprint("web")\n');
      const puts = await framesOf(rig.cloud, 'put_file');
      assert.deepEqual(
        puts.map((f) => [f.path, f.content, f.expected_hash]),
        [['scripts/player.gd', expected, sha256(FILES['scripts/player.gd'])]],
      );
      assert.equal((await rig.cloud.files())['scripts/player.gd'].content_hash, sha256(expected));

      // The agent's change reaches the tree and a clean open file.
      await openInTree(page, 'README.md');
      await rig.cloud.agentPatch('README.md', '# Moon Miner II\n');
      await rig.cloud.agentPatch('scripts/enemy.gd', 'extends Node\n');
      await page.locator('[data-file="scripts/enemy.gd"]').waitFor();
      await until('the patched buffer', () => page.evaluate(() => window.__KORVEL_EDITOR__.getModel().getValue() === '# Moon Miner II\n'));

      await openInTree(page, 'assets/icon.png');
      const image = page.locator('[data-testid="image-preview"] img');
      await until('the picture', () => image.evaluate((img) => img.complete && img.naturalWidth === 4).catch(() => false));
      assert.deepEqual(await rig.cloud.connections(), { accepted: 1, live: 1 });

      // A new folder is made over the socket; the cloud's placeholder brings it into the tree.
      await page.getByRole('button', { name: 'New folder', exact: true }).click();
      await page.getByRole('textbox', { name: 'New folder' }).fill('levels');
      await page.keyboard.press('Enter');
      await page.locator('[data-folder="levels"]').waitFor();
      assert.deepEqual(
        (await framesOf(rig.cloud, 'mkdir')).map((f) => f.path),
        ['levels'],
      );

      // The server orders a resync: one new socket subscribes again and the list stays whole.
      await rig.cloud.resync();
      await until('a second subscribe', async () => (await framesOf(rig.cloud, 'subscribe')).length === 2);
      await page.locator('[data-testid="sync-pill"][data-kind="ok"]').waitFor();
      await page.locator('[data-folder="levels"]').waitFor();
      await until('one live socket', async () => (await rig.cloud.connections()).live === 1);
      assert.deepEqual(await rig.cloud.connections(), { accepted: 2, live: 1 });
    } finally {
      await rig.close();
    }
  });
}
