// The cloud of one game: the native fake sync server serving a folder, with its record
// of what clients sent and what it holds.
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

export const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

export async function startCloud({ root, files, name = 'Cloud Game' }) {
  const bin = process.env.KORVEL_FAKE_SYNC_SERVER ?? path.join(root, 'build', 'bin', 'korvel-fake-sync-server');
  if (!existsSync(bin)) throw new Error(`${bin} is missing: build it with "make native"`);
  const folder = mkdtempSync(path.join(os.tmpdir(), 'korvel-cloud-'));
  for (const [wire, content] of Object.entries(files)) {
    const full = path.join(folder, wire);
    mkdirSync(path.dirname(full), { recursive: true });
    writeFileSync(full, content);
  }
  const child = spawn(bin, ['--name', name, folder], { stdio: ['ignore', 'pipe', 'inherit'] });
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
  return {
    wsUrl,
    folder,
    /** The text frames clients sent, parsed. */
    frames: async () => (await control('frames')).map((f) => JSON.parse(f)),
    files: () => control('files'),
    async close() {
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await exited;
    },
  };
}
