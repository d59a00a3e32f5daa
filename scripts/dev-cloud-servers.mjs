// The servers of the local development cloud, on loopback: the demo game's files in a
// temporary folder, the sync stand-in (korvel-fake-sync-server) over them, the play
// host serving its builds, and the fixture API seeded with the demo account and game.
// Used by `make run` (scripts/dev-cloud.mjs) and by the studio launch benchmark.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { DEMO_PUBLIC_ID, demoGameFiles, seedDemo } from '../web-tests/fixture-server/demo.mjs';
import { startDemoChatter } from '../web-tests/fixture-server/routes/gameChat.mjs';
import { createModel } from '../web-tests/fixture-server/model.mjs';
import { startFixtureServer } from '../web-tests/fixture-server/server.mjs';
import { setPlayOrigin } from '../web-tests/fixture-server/studioModel.mjs';
import { APP_ORIGIN } from '../web-tests/window/launch.mjs';
import { startPlayHost } from './dev-play-host.mjs';

function writeDemoFolder() {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'korvel-demo-game-'));
  for (const [file, content] of demoGameFiles()) {
    mkdirSync(path.dirname(path.join(folder, file)), { recursive: true });
    writeFileSync(path.join(folder, file), content);
  }
  return folder;
}

/** Starts the sync stand-in over `folder`; gives the child and its WebSocket URL. */
function startSyncStandIn(build, folder) {
  const child = spawn(path.join(build, 'bin', 'korvel-fake-sync-server'), ['--name', 'Demo Game', folder], {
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

const inUse = (origin) => (err) =>
  new Error(err.code === 'EADDRINUSE' ? `${origin} is in use: is another \`make run\` or a window test running?` : err.message);

/**
 * Starts the cloud on the origins the loopback program was built with (`build`/web-loopback.json).
 * Gives {api, play, syncUrl, model, stop()}; `stop` ends whatever started, also after a failure.
 */
export async function startDevCloud(build) {
  const { api, play } = JSON.parse(readFileSync(path.join(build, 'web-loopback.json'), 'utf8'));
  const folder = writeDemoFolder();
  const cleanups = [() => rmSync(folder, { recursive: true, force: true })];
  const stop = async () => {
    for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
  };
  try {
    const sync = await startSyncStandIn(build, folder);
    cleanups.push(() => sync.child.kill('SIGTERM'));
    const host = await startPlayHost(folder, play).catch((err) => Promise.reject(inUse(play)(err)));
    cleanups.push(() => host.close());
    setPlayOrigin(play);
    const model = seedDemo(createModel(), { syncUrl: sync.url, playUrl: `${play}/demo-game/${'d0'.repeat(8)}/` });
    const server = await startFixtureServer({ port: Number(new URL(api).port), origins: [APP_ORIGIN], model }).catch((err) =>
      Promise.reject(inUse(api)(err)),
    );
    cleanups.push(() => server.close());
    cleanups.push(startDemoChatter(model, DEMO_PUBLIC_ID));
    return { api: server.origin, play, syncUrl: sync.url, model, stop };
  } catch (err) {
    await stop();
    throw err;
  }
}
