// The demo account and demo game of the local development cloud (`make run` without a
// configured cloud): a small web game with scripts, an image, a sound and a 3D model,
// all made here so no binary file lives in the repository.
import { deflateSync } from 'node:zlib';
import { sha256Hex } from './model.mjs';
import { seedDemoCompany } from './routes/companyModel.mjs';
import { seedDemoRoom } from './routes/gameChat.mjs';
import { seedSocial } from './routes/socialSeed.mjs';

export const DEMO_LOGIN = { username: 'demo', email: 'demo@korvel.test', password: 'korvel-demo' };
export const DEMO_GAME_ID = 301;
export const DEMO_PUBLIC_ID = 'demo301';

const INDEX_HTML = `<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Demo Game</title>
<style>html,body{margin:0;height:100%;background:#101418}canvas{display:block;margin:auto}</style></head>
<body><canvas id="game" width="480" height="320"></canvas>
<script type="module" src="src/main.js"></script></body>
</html>
`;

const MAIN_JS = `import { Player } from './player.js';

const canvas = document.getElementById('game');
const ctx = canvas.getContext('2d');
const ship = new Image();
ship.src = 'assets/ship.png';
const blip = new Audio('assets/blip.wav');
const player = new Player(canvas.width / 2, canvas.height / 2);
const keys = new Set();

addEventListener('keydown', (e) => {
  keys.add(e.key);
  if (e.key === ' ') blip.play().catch(() => {});
});
addEventListener('keyup', (e) => keys.delete(e.key));

function frame() {
  player.update(keys, canvas);
  ctx.fillStyle = '#101418';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.drawImage(ship, player.x - 16, player.y - 16, 32, 32);
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
`;

const PLAYER_JS = `export class Player {
  constructor(x, y) {
    this.x = x;
    this.y = y;
    this.speed = 3;
  }

  update(keys, canvas) {
    if (keys.has('ArrowLeft')) this.x -= this.speed;
    if (keys.has('ArrowRight')) this.x += this.speed;
    if (keys.has('ArrowUp')) this.y -= this.speed;
    if (keys.has('ArrowDown')) this.y += this.speed;
    this.x = Math.max(16, Math.min(canvas.width - 16, this.x));
    this.y = Math.max(16, Math.min(canvas.height - 16, this.y));
  }
}
`;

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** A 32×32 RGBA PNG: a triangular ship on a transparent ground. */
export function shipPng(size = 32) {
  const rows = [];
  for (let y = 0; y < size; y++) {
    const row = Buffer.alloc(1 + size * 4); // filter byte 0, then RGBA
    const half = (y * (size / 2)) / size;
    for (let x = 0; x < size; x++) {
      if (Math.abs(x - size / 2) <= half) row.set([0x4f, 0xc3, 0xf7, 0xff], 1 + x * 4);
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8 bits, RGBA, deflate, no filter set, no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', header),
    pngChunk('IDAT', deflateSync(Buffer.concat(rows))),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
}

/** A short mono 16-bit PCM WAV: a falling blip. */
export function blipWav(rate = 22050, seconds = 0.15) {
  const count = Math.round(rate * seconds);
  const data = Buffer.alloc(count * 2);
  for (let i = 0; i < count; i++) {
    const t = i / rate;
    const fade = 1 - i / count;
    data.writeInt16LE(Math.round(Math.sin(2 * Math.PI * (880 - 1600 * t) * t) * 12000 * fade), i * 2);
  }
  const head = Buffer.alloc(44);
  head.write('RIFF', 0, 'ascii');
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVEfmt ', 8, 'ascii');
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20); // PCM
  head.writeUInt16LE(1, 22); // mono
  head.writeUInt32LE(rate, 24);
  head.writeUInt32LE(rate * 2, 28);
  head.writeUInt16LE(2, 32);
  head.writeUInt16LE(16, 34);
  head.write('data', 36, 'ascii');
  head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

/** A unit cube as glTF 2.0 with its buffer inline (8 corners, 12 triangles). */
export function crateGltf() {
  const corners = [];
  for (const x of [-0.5, 0.5]) for (const y of [-0.5, 0.5]) for (const z of [-0.5, 0.5]) corners.push(x, y, z);
  // prettier-ignore
  const faces = [0,1,3, 0,3,2, 4,6,7, 4,7,5, 0,4,5, 0,5,1, 2,3,7, 2,7,6, 0,2,6, 0,6,4, 1,5,7, 1,7,3];
  const positions = Buffer.from(new Float32Array(corners).buffer);
  const indices = Buffer.from(new Uint16Array(faces).buffer);
  const buffer = Buffer.concat([positions, indices]);
  const gltf = {
    asset: { version: '2.0', generator: 'korvel demo' },
    scene: 0,
    scenes: [{ nodes: [0] }],
    nodes: [{ mesh: 0, name: 'Crate' }],
    meshes: [{ name: 'Crate', primitives: [{ attributes: { POSITION: 0 }, indices: 1 }] }],
    buffers: [{ byteLength: buffer.length, uri: `data:application/octet-stream;base64,${buffer.toString('base64')}` }],
    bufferViews: [
      { buffer: 0, byteOffset: 0, byteLength: positions.length, target: 34962 },
      { buffer: 0, byteOffset: positions.length, byteLength: indices.length, target: 34963 },
    ],
    accessors: [
      { bufferView: 0, componentType: 5126, count: 8, type: 'VEC3', min: [-0.5, -0.5, -0.5], max: [0.5, 0.5, 0.5] },
      { bufferView: 1, componentType: 5123, count: faces.length, type: 'SCALAR' },
    ],
  };
  return `${JSON.stringify(gltf, null, 2)}\n`;
}

/**
 * The demo game's files: path -> string or bytes.
 * @returns {Map<string, string | Buffer>}
 */
export function demoGameFiles() {
  return new Map(
    /** @type {Array<[string, string | Buffer]>} */ ([
      ['index.html', INDEX_HTML],
      ['src/main.js', MAIN_JS],
      ['src/player.js', PLAYER_JS],
      ['assets/ship.png', shipPng()],
      ['assets/blip.wav', blipWav()],
      ['assets/crate.gltf', crateGltf()],
    ]),
  );
}

/**
 * Adds the demo user and the demo game to the model (again after each reset), with the
 * URL of the sync stand-in serving the game and the address of its build when there are.
 */
export function seedDemo(model, { syncUrl = null, playUrl = null } = {}) {
  const add = () => {
    const id = Math.max(...model.users.map((u) => u.id)) + 1;
    const demo = {
      id,
      username: DEMO_LOGIN.username,
      email: DEMO_LOGIN.email,
      password: DEMO_LOGIN.password,
      has_seen_welcome: true,
      acquisition_source: null,
      date_joined: '2026-06-01T10:00:00Z',
      has_password: true,
      profile_picture: null,
      is_staff: false,
      engine_preference: 'web',
      organization: null,
    };
    model.users.push(demo);
    seedDemoCompany(model, demo);
    model.games.push({
      id: DEMO_GAME_ID,
      owner_id: id,
      title: 'Demo Game',
      slug: 'demo-game',
      engine: 'web',
      is_public: false,
      created_at: '2026-06-01T10:05:00Z',
      files: [...demoGameFiles()].map(([path, content]) => ({
        path,
        content,
        size: Buffer.byteLength(content),
        content_hash: sha256Hex(content),
      })),
    });
    seedSocial(model, id, { ownGames: true });
    if (syncUrl) model.syncUrls.set(String(DEMO_GAME_ID), syncUrl);
    if (playUrl) model.studio.game(DEMO_GAME_ID).downloadUrl = playUrl;
    model.gameSettings.seedDemo(model, DEMO_GAME_ID);
    seedDemoPlay(model, playUrl);
  };
  const reset = model.reset;
  model.reset = () => {
    reset();
    add();
  };
  add();
  return model;
}

/** The demo game as players meet it: its public record (playing its build) and a chat room with a few players. */
export function seedDemoPlay(model, playUrl) {
  if (!model.publicGames.some((g) => g.id === DEMO_GAME_ID)) {
    model.publicGames.push({
      id: DEMO_GAME_ID,
      public_id: DEMO_PUBLIC_ID,
      slug: 'demo-game',
      name: 'Demo Game',
      user: DEMO_LOGIN.username,
      is_public: true,
      status: 'completed',
      download_url: playUrl ?? '',
      favorite_count: 2,
      comment_count: 0,
    });
  }
  model.playFeatures.game_chat = true;
  seedDemoRoom(model.gameChat, DEMO_PUBLIC_ID);
}
