// The local development cloud of `make run` when no real cloud is configured: the
// fixture API on the loopback build's API port, seeded with the demo account and the
// demo game, and a sync stand-in (korvel-fake-sync-server) serving that game's files;
// then korvel-loopback with the given arguments. Everything stops when it exits.
//
//   node scripts/dev-cloud.mjs [program arguments...]
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { DEMO_LOGIN } from '../web-tests/fixture-server/demo.mjs';
import { startDevCloud } from './dev-cloud-servers.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const BUILD = process.env.KORVEL_BUILD_DIR ?? path.join(ROOT, 'build');
const say = (text) => process.stderr.write(`dev cloud: ${text}\n`);

let cloud = null;
let program = null;
let stopping = false;

async function stop(code) {
  if (stopping) return;
  stopping = true;
  if (program && program.exitCode === null) program.kill('SIGTERM');
  await cloud?.stop();
  process.exit(code);
}
process.on('SIGINT', () => stop(130));
process.on('SIGTERM', () => stop(143));

try {
  cloud = await startDevCloud(BUILD);
  say(`API ${cloud.api}, demo game sync stand-in ${cloud.syncUrl}, play host ${cloud.play}`);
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
