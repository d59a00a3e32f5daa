// Starts a program whose window WebKitWebDriver can drive, under the current DISPLAY:
// the program runs with `--automation` and its WebKit inspector endpoint on a free
// 127.0.0.1 port, then a WebKitWebDriver on another free 127.0.0.1 port attaches to it
// (--target) and opens a session. Both run in their own process groups, so closing
// ends everything they started (the program's web processes, a script's servers).
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { driverReady, WebDriverSession } from './webdriver.mjs';

export const WEBDRIVER = process.env.KORVEL_WEBDRIVER ?? 'WebKitWebDriver';
/** The origin of the program's own pages. */
export const APP_ORIGIN = 'korvel-app://korvel.internal';

const PROXY_VARS = ['http_proxy', 'https_proxy', 'HTTP_PROXY', 'HTTPS_PROXY', 'all_proxy', 'ALL_PROXY'];

/** A free TCP port on 127.0.0.1 (free when asked; the caller binds it right away). */
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
      server.close(() => resolve(port));
    });
  });
}

/** A temporary home with its own XDG folders and runtime folder. */
export function isolatedHome() {
  const home = mkdtempSync(path.join(os.tmpdir(), 'korvel-window-'));
  const env = {
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_STATE_HOME: path.join(home, '.local/state'),
    XDG_RUNTIME_DIR: path.join(home, 'run'),
  };
  mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  return { home, env, remove: () => rmSync(home, { recursive: true, force: true }) };
}

function canConnect(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Process groups still running; ended with this process however it ends.
const liveGroups = new Set();
function killLiveGroups() {
  for (const pid of liveGroups) {
    try {
      process.kill(-pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  liveGroups.clear();
}
process.once('exit', killLiveGroups);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.once(signal, () => {
    killLiveGroups();
    process.exit(128 + (signal === 'SIGINT' ? 2 : signal === 'SIGTERM' ? 15 : 1));
  });
}

/** A child in its own process group whose output is kept (last lines) for failures. */
function startGroup(command, args, env, { echo = false, onLine = null } = {}) {
  const child = spawn(command, args, { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  if (child.pid) liveGroups.add(child.pid);
  const lines = [];
  const keep = (chunk) => {
    for (const line of chunk.toString('utf8').split('\n')) {
      if (!line) continue;
      lines.push(line);
      if (lines.length > 300) lines.shift();
      if (echo) process.stderr.write(`  | ${line}\n`);
      onLine?.(line);
    }
  };
  child.stdout.on('data', keep);
  child.stderr.on('data', keep);
  const exited = new Promise((resolve) => {
    child.once('error', (err) => {
      lines.push(`could not start ${command}: ${err.message}`);
      resolve(-1);
    });
    child.once('exit', (code, signal) => resolve(code ?? signal));
  });
  let exit = null;
  exited.then((value) => (exit = value));
  return {
    child,
    lines,
    exited,
    get exit() {
      return exit;
    },
  };
}

/** Ends a process group: TERM, then KILL when it is still there after `graceMs`. */
export async function endGroup(group, graceMs = 3000) {
  if (!group?.child.pid) return;
  const signal = (name) => {
    try {
      process.kill(-group.child.pid, name);
    } catch {
      // already gone
    }
  };
  if (group.exit !== null) {
    signal('SIGKILL'); // what outlived the leader, if anything
    liveGroups.delete(group.child.pid);
    return;
  }
  signal('SIGTERM');
  const done = await Promise.race([group.exited.then(() => true), sleep(graceMs).then(() => false)]);
  if (!done) signal('SIGKILL');
  await group.exited;
  signal('SIGKILL'); // anything of the group that outlived its leader
  liveGroups.delete(group.child.pid);
}

/**
 * Launches `command` (with `--automation` appended to `args`) and opens a WebDriver
 * session on its window. `env` is added to this process's environment (proxies are
 * dropped: everything is on loopback). `onLine` sees each line of the program's output as
 * it arrives. Gives {session, program, driver, close()}.
 */
export async function launchWindow({ command, args = [], env = {}, timeoutMs = 60_000, echo = false, onLine = null }) {
  const inspectorPort = await freePort();
  /** @type {NodeJS.ProcessEnv} */
  const programEnv = { ...process.env, NO_AT_BRIDGE: '1', GSETTINGS_BACKEND: 'memory', KORVEL_LOG_STYLE: 'never', ...env };
  for (const name of PROXY_VARS) delete programEnv[name];
  programEnv.no_proxy = programEnv.NO_PROXY = '127.0.0.1,localhost';
  programEnv.WEBKIT_INSPECTOR_SERVER = `127.0.0.1:${inspectorPort}`;
  const program = startGroup(command, [...args, '--automation'], programEnv, { echo, onLine });
  let driver = null;
  const deadline = Date.now() + timeoutMs;
  const fail = async (what) => {
    await endGroup(driver);
    await endGroup(program);
    const tail = [...program.lines.slice(-25), ...(driver?.lines.slice(-5) ?? [])];
    throw new Error(`${what}\n  program output (last lines):\n    ${tail.join('\n    ')}`);
  };

  while (!(await canConnect(inspectorPort))) {
    if (program.exit !== null) return fail(`${command} ended (${program.exit}) before its window could be driven`);
    if (Date.now() > deadline) return fail(`${command} did not open its automation endpoint in ${timeoutMs} ms`);
    await sleep(100);
  }
  const driverPort = await freePort();
  driver = startGroup(WEBDRIVER, [`--host=127.0.0.1`, `--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`], {
    ...process.env,
  });
  const base = `http://127.0.0.1:${driverPort}`;
  while (!(await driverReady(base))) {
    if (driver.exit !== null) return fail(`${WEBDRIVER} ended (${driver.exit})`);
    if (Date.now() > deadline) return fail(`${WEBDRIVER} did not get ready in ${timeoutMs} ms`);
    await sleep(100);
  }
  let session;
  try {
    session = await WebDriverSession.create(base);
    await session.setTimeouts({ script: 30_000, pageLoad: 60_000, implicit: 0 });
  } catch (err) {
    return fail(`no WebDriver session on the window: ${err.message}`);
  }

  return {
    session,
    program,
    driver,
    /** Closes the window like a user (the program should end by itself), then ends what is left. */
    async close({ graceMs = 15_000 } = {}) {
      await session.closeWindow().catch(() => {});
      await session.delete().catch(() => {});
      const ended = await Promise.race([program.exited.then(() => true), sleep(graceMs).then(() => false)]);
      await endGroup(program);
      await endGroup(driver);
      return { ended, exit: program.exit };
    },
  };
}
