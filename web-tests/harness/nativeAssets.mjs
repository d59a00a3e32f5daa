// Serves a built bundle through the program's own serving code: the bundle is packed
// with the build's asset tool and every request is answered by korvel-asset-probe (the
// native lookup, fallbacks, content types and per-page security policy), behind a
// loopback HTTP server so a real browser enforces exactly what the program sends.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

export function nativeToolsDir(root) {
  return path.join(root, 'build', 'tools');
}

export function nativeToolsBuilt(root) {
  const dir = nativeToolsDir(root);
  return existsSync(path.join(dir, 'korvel-embed-assets')) && existsSync(path.join(dir, 'korvel-asset-probe'));
}

export async function startNativeAssetServer(root, bundleDir) {
  const tools = nativeToolsDir(root);
  const tmp = mkdtempSync(path.join(os.tmpdir(), 'korvel-assets-'));
  const table = path.join(tmp, 'table.bin');
  const packed = spawnSync(path.join(tools, 'korvel-embed-assets'), [bundleDir, table, '--text-quality', '5'], {
    encoding: 'utf8',
  });
  if (packed.status !== 0) throw new Error(`packing the bundle failed: ${packed.stderr}`);

  const probe = spawn(path.join(tools, 'korvel-asset-probe'), [table], { stdio: ['pipe', 'pipe', 'inherit'] });
  const waiting = [];
  readline.createInterface({ input: probe.stdout }).on('line', (line) => waiting.shift()?.(JSON.parse(line)));
  const ask = (requestPath) =>
    new Promise((resolve) => {
      waiting.push(resolve);
      probe.stdin.write(`${requestPath}\n`);
    });

  const responses = [];
  const server = http.createServer(async (req, res) => {
    const answer = await ask(req.url);
    responses.push({ url: req.url, ...answer, body: undefined });
    const headers = { 'content-type': answer.contentType, 'cache-control': 'no-store' };
    if (answer.csp) headers['content-security-policy'] = answer.csp;
    res.writeHead(answer.status, headers);
    res.end(Buffer.from(answer.body, 'base64'));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(undefined)));
  const origin = `http://127.0.0.1:${/** @type {import('node:net').AddressInfo} */ (server.address()).port}`;
  // The runner ends the process without an after-all step: leave nothing behind.
  process.once('exit', () => {
    probe.kill();
    rmSync(tmp, { recursive: true, force: true });
  });
  return {
    origin,
    responses,
    async close() {
      await new Promise((resolve) => server.close(resolve));
      probe.stdin.end();
      probe.kill();
      rmSync(tmp, { recursive: true, force: true });
    },
  };
}
