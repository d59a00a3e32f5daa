// Serves a built bundle on a loopback port the way the app is served: files by path,
// every other address gets index.html (client-side routes).
import { createReadStream, existsSync, statSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { listenOnLoopback } from './loopback.mjs';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.webp': 'image/webp',
  '.woff2': 'font/woff2',
  '.mp4': 'video/mp4',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

/** `root` may be set later (server.root = dir) so the port can be known before a build. */
export async function startStaticServer(root = null) {
  const state = { root };
  const server = http.createServer((req, res) => {
    if (!state.root) {
      res.writeHead(503).end('bundle not built yet');
      return;
    }
    let pathname;
    try {
      pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    const file = path.join(state.root, path.normalize(pathname));
    const inside = file.startsWith(state.root + path.sep);
    let target = inside && existsSync(file) && statSync(file).isFile() ? file : null;
    if (!target) {
      // Asset-looking paths that do not exist are real misses, not routes.
      if (path.extname(pathname) && !pathname.endsWith('.html')) {
        res.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
        return;
      }
      target = path.join(state.root, 'index.html');
    }
    res.writeHead(200, {
      'content-type': TYPES[path.extname(target)] ?? 'application/octet-stream',
      'cache-control': 'no-store',
    });
    createReadStream(target).pipe(res);
  });
  const { origin, close } = await listenOnLoopback(server);
  return {
    origin,
    set root(dir) {
      state.root = path.resolve(dir);
    },
    close,
  };
}
