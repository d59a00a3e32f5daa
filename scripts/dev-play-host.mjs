// The play host of the local development cloud: every build address
// (/<game>/<build hash>/<file>) serves the demo game's folder, the same files the sync
// stand-in serves, so the studio preview plays what the mirror holds.
import { createReadStream, statSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const BUILD = /^\/[a-z0-9-]+\/[0-9a-f]{12,64}\/(.*)$/;
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.png': 'image/png',
  '.wav': 'audio/wav',
  '.gltf': 'model/gltf+json',
  '.json': 'application/json',
};

/** The file a request names inside `folder`, or null (outside it, missing, or not a build address). */
export function playFile(folder, pathname) {
  const m = BUILD.exec(pathname);
  if (!m) return null;
  let rest;
  try {
    rest = decodeURIComponent(m[1]) || 'index.html';
  } catch {
    return null;
  }
  const root = path.resolve(folder);
  const file = path.resolve(root, rest);
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  try {
    return statSync(file).isFile() ? file : null;
  } catch {
    return null;
  }
}

/** Listens on the loopback origin given (http://127.0.0.1:<port>). */
export async function startPlayHost(folder, origin) {
  const { hostname, port } = new URL(origin);
  const server = http.createServer((req, res) => {
    const file = req.method === 'GET' ? playFile(folder, new URL(req.url, origin).pathname) : null;
    if (!file) return res.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
    res.writeHead(200, { 'content-type': TYPES[path.extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' });
    createReadStream(file).pipe(res);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(Number(port), hostname, () => resolve(undefined));
  });
  return {
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}
