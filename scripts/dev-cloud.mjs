// The local development cloud of `make run` when no real cloud is configured: the
// fixture API on the loopback build's API port, seeded with the demo account and the
// demo game, and a sync stand-in (korvel-fake-sync-server) serving that game's files;
// then korvel-loopback with the given arguments. Everything stops when it exits.
//
//   node scripts/dev-cloud.mjs [program arguments...]
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { DEMO_LOGIN, demoGameFiles, seedDemo } from '../web-tests/fixture-server/demo.mjs';
import { createModel } from '../web-tests/fixture-server/model.mjs';
import { startFixtureServer } from '../web-tests/fixture-server/server.mjs';
import { setPlayOrigin } from '../web-tests/fixture-server/studioModel.mjs';
import { startPlayHost } from './dev-play-host.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const BUILD = process.env.KORVEL_BUILD_DIR ?? path.join(ROOT, 'build');
const APP_ORIGIN = 'korvel-app://korvel.internal'; // the program's pages
const say = (text) => process.stderr.write(`dev cloud: ${text}\n`);

function writeDemoFolder() {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'korvel-demo-game-'));
  for (const [file, content] of demoGameFiles()) {
    mkdirSync(path.dirname(path.join(folder, file)), { recursive: true });
    writeFileSync(path.join(folder, file), content);
  }
  return folder;
}

/** Starts the sync stand-in over `folder`; gives the child and its WebSocket URL. */
function startSyncStandIn(folder) {
  const child = spawn(path.join(BUILD, 'bin', 'korvel-fake-sync-server'), ['--name', 'Demo Game', folder], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.on('line', (line) => {
      const m = /^ws url: (ws:\/\/127\.0\.0\.1:[0-9]+\S*)$/.exec(line);
      if (m) resolve({ child, url: m[1] });
    });
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`the sync stand-in ended (${code}) before giving its address`)));
  });
}

const { api, play } = JSON.parse(readFileSync(path.join(BUILD, 'web-loopback.json'), 'utf8'));
const folder = writeDemoFolder();
const cleanups = [() => rmSync(folder, { recursive: true, force: true })];
let program = null;
let stopping = false;

async function stop(code) {
  if (stopping) return;
  stopping = true;
  if (program && program.exitCode === null) program.kill('SIGTERM');
  for (const cleanup of cleanups.reverse()) await cleanup();
  process.exit(code);
}
process.on('SIGINT', () => stop(130));
process.on('SIGTERM', () => stop(143));

try {
  const sync = await startSyncStandIn(folder);
  cleanups.push(() => sync.child.kill('SIGTERM'));
  const host = await startPlayHost(folder, play).catch((err) => {
    throw new Error(err.code === 'EADDRINUSE' ? `${play} is in use: is another \`make run\` or a window test running?` : err.message);
  });
  cleanups.push(() => host.close());
  setPlayOrigin(play);
  let server;
  try {
    server = await startFixtureServer({
      port: Number(new URL(api).port),
      origins: [APP_ORIGIN],
      model: seedDemo(createModel(), { syncUrl: sync.url, playUrl: `${play}/demo-game/${'d0'.repeat(8)}/` }),
    });
  } catch (err) {
    throw new Error(
      err.code === 'EADDRINUSE' ? `${api} is in use: is another \`make run\` or a window test running?` : err.message,
    );
  }
  cleanups.push(() => server.close());
  say(`API ${server.origin}, demo game sync stand-in ${sync.url}, play host ${play}`);
  say(`sign in as "${DEMO_LOGIN.username}" with the password "${DEMO_LOGIN.password}"`);
  program = spawn(path.join(BUILD, 'bin', 'korvel-loopback'), process.argv.slice(2), { stdio: 'inherit' });
  program.once('error', (err) => {
    say(`cannot start korvel-loopback: ${err.message}`);
    stop(1);
  });
  program.once('exit', (code, signal) => stop(code ?? (signal ? 1 : 0)));
} catch (err) {
  say(err.message);
  await stop(1);
}
