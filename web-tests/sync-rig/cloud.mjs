// The cloud of one game: the native fake sync server serving a folder, with its record
// of what clients sent and what it holds.
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

export const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

export async function startCloud({ root, files, name = 'Cloud Game', inlineLimit = 0 }) {
  const bin = process.env.KORVEL_FAKE_SYNC_SERVER ?? path.join(root, 'build', 'bin', 'korvel-fake-sync-server');
  if (!existsSync(bin)) throw new Error(`${bin} is missing: build it with "make native"`);
  const folder = mkdtempSync(path.join(os.tmpdir(), 'korvel-cloud-'));
  for (const [wire, content] of Object.entries(files)) {
    const full = path.join(folder, wire);
    mkdirSync(path.dirname(full), { recursive: true });
    writeFileSync(full, content);
  }
  const args = ['--name', name, ...(inlineLimit ? ['--inline-limit', String(inlineLimit)] : []), folder];
  const child = spawn(bin, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  const wsUrl = await new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.on('line', (line) => {
      const found = /^ws url: (\S+)/.exec(line);
      if (found) resolve(found[1]);
    });
    child.once('exit', (code) => reject(new Error(`fake sync server exited (${code})`)));
  });
  const base = new URL(wsUrl);
  const control = async (what) => (await fetch(`http://${base.host}/__control/${what}`)).json();
  const order = async (what, body = {}) => {
    const res = await fetch(`http://${base.host}/__control/${what}`, { method: 'POST', body: JSON.stringify(body) });
    if (!res.ok) throw new Error(`cloud control ${what}: ${res.status} ${await res.text()}`);
  };
  return {
    wsUrl,
    folder,
    /** The text frames clients sent, parsed. */
    frames: async () => (await control('frames')).map((f) => JSON.parse(f)),
    files: () => control('files'),
    /** Raw uploads the cloud took: [{path, size, new_hash, expected_hash}]. */
    uploads: () => control('uploads'),
    /** Socket upgrades asked for: [{token, status}], status 0 when accepted. */
    upgrades: () => control('upgrades'),
    connections: () => control('connections'),
    /** A change by the agent: stored, then pushed to every connection as a patch. */
    agentPatch: (wire, content) =>
      order('patch', Buffer.isBuffer(content) ? { path: wire, content_base64: content.toString('base64') } : { path: wire, content }),
    /** get_file of `wire` answered `ms` later, with the content of the moment of asking. */
    delayAnswers: (wire, ms) => order('delay', { path: wire, ms }),
    /** Downloads of `wire` by reference send half their body, then go silent. */
    stallDownloads: (wire) => order('stall', { path: wire }),
    releaseStalls: () => order('release'),
    /** Every live connection is told to start again from a new snapshot. */
    resync: () => order('resync'),
    /** The next `times` socket upgrades are refused with `status`; their tokens stay refused. */
    refuseUpgrades: (status, times = 1) => order('refuse', { status, times }),
    async close() {
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await exited;
    },
  };
}
