// Test games on a loopback origin of their own: tiny pages that speak the game frame
// protocol and report every message they receive (to `received` here, and to
// `window.korvelTest.received` in the page). A second instance stands in for a third
// origin that a game might navigate its frame to.
import http from 'node:http';
import { listenOnLoopback } from './loopback.mjs';

const GAME_SCRIPT = `
(() => {
  const received = [];
  const report = (entry) => {
    received.push(entry);
    fetch('/__report', { method: 'POST', body: JSON.stringify(entry), keepalive: true }).catch(() => {});
  };
  addEventListener('message', (e) => {
    if (e.source !== parent) return;
    report({ page: location.pathname, origin: e.origin, data: e.data });
    const type = e.data && e.data.type;
    if (type === 'capture-screenshot' && window.korvelTest.answerScreenshots) {
      const c = document.createElement('canvas');
      [c.width, c.height] = window.korvelTest.screenshotSize;
      parent.postMessage({ type: 'screenshot-result', dataUrl: c.toDataURL('image/png') }, '*');
    }
  });
  window.korvelTest = {
    received,
    answerScreenshots: true,
    screenshotSize: [4, 2],
    send: (message) => parent.postMessage(message, '*'),
    sendWithOrigin: (message, origin) => parent.postMessage(message, origin),
  };
  report({ page: location.pathname, loaded: true, search: location.search });
  addEventListener('load', () => {
    if (!new URLSearchParams(location.search).has('silent')) parent.postMessage({ type: 'korvel-ready' }, '*');
  });
})();
`;

const page = (title, body = '') =>
  `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title>
<style>html,body{margin:0;height:100%;background:#123;color:#fff;font:14px sans-serif}</style></head>
<body><p id="status">${title}</p>${body}<script>${GAME_SCRIPT}</script></body></html>`;

// The frame navigates itself to the other origin given in its query (?to=<origin>).
const NAVIGATOR = `<script>
  const to = new URLSearchParams(location.search).get('to');
  if (to) location.replace(to + '/game/index.html?silent=1');
</script>`;

// A game that measures its own frame times for the benchmark (?frames=N).
const BENCH = `<script>
  window.korvelBench = new Promise((resolve) => {
    const q = new URLSearchParams(location.search);
    const n = Number(q.get('frames') || 600);
    // Measured once the page around the game has settled (?warmup=ms).
    const warmup = Number(q.get('warmup') || 0);
    const times = [];
    let last = performance.now();
    const step = (t) => {
      times.push(t - last);
      last = t;
      // Some work per frame, as a small game would do.
      let x = 0;
      for (let i = 0; i < 20000; i++) x += Math.sqrt(i);
      document.getElementById('status').textContent = String(x).slice(0, 4);
      if (times.length < n) requestAnimationFrame(step);
      else resolve(times.slice(10));
    };
    setTimeout(() => {
      last = performance.now();
      requestAnimationFrame(step);
    }, warmup);
  });
</script>`;

// A studio build address: /<game>/<build hash>/ (the fixture's play origin points here).
const BUILD_PATH = /^\/[a-z0-9-]+\/[0-9a-f]{12,64}\/(index\.html)?$/;

export async function startGameServer() {
  const received = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (req.method === 'POST' && url.pathname === '/__report') {
      let text = '';
      req.on('data', (c) => (text += c));
      req.on('end', () => {
        try {
          received.push(JSON.parse(text));
        } catch {
          // not a report
        }
        res.writeHead(204).end();
      });
      return;
    }
    const html =
      {
        '/game/index.html': () => page('Test game'),
        '/game/navigate.html': () => page('Leaving', NAVIGATOR),
        '/game/bench.html': () => page('Bench game', BENCH),
        '/game/opaque.html': () => page('Opaque game'),
      }[url.pathname] ?? (BUILD_PATH.test(url.pathname) ? () => page('Test build') : null);
    if (!html) {
      res.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
      return;
    }
    const headers = { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' };
    // This page runs with an opaque origin: its messages arrive with origin "null".
    if (url.pathname === '/game/opaque.html') headers['content-security-policy'] = 'sandbox allow-scripts';
    res.writeHead(200, headers).end(html());
  });
  const { origin, close } = await listenOnLoopback(server);
  return {
    origin,
    received,
    /** Reports whose message type is `type` (or every report of a page load with `loaded`). */
    messages: (type) => received.filter((r) => r.data && r.data.type === type),
    reset: () => received.splice(0),
    close,
  };
}
