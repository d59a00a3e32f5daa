// The fixture API on a loopback port, with CORS for the app's origins and a control
// API under /__control/ for tests that drive it from outside the Node process.
import http from 'node:http';
import { createFixture } from './fixture.mjs';
import { attachUserSocket } from './userSocket.mjs';
import { attachChatSocket } from './chatSocket.mjs';
import { listenOnLoopback } from '../harness/loopback.mjs';

const LOOPBACK_ORIGIN = /^https?:\/\/(127\.0\.0\.1|localhost|\[::1\])(:[0-9]+)?$/;

export async function startFixtureServer(options = {}) {
  const fixture = options.fixture ?? createFixture(options);
  const allowedOrigins = new Set(options.origins ?? []);
  const originAllowed = (origin) => !!origin && (allowedOrigins.has(origin) || LOOPBACK_ORIGIN.test(origin));

  const server = http.createServer(async (req, res) => {
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    const body = Buffer.concat(chunks);
    const origin = req.headers.origin;
    const cors = {};
    if (originAllowed(origin)) {
      cors['access-control-allow-origin'] = origin;
      cors['vary'] = 'Origin';
      // The event collector is called with credentials; like the real server, answers
      // to the app's origins may be read by such calls.
      cors['access-control-allow-credentials'] = 'true';
      cors['access-control-expose-headers'] = 'x-request-id, cf-ray';
    }
    if (req.method === 'OPTIONS') {
      if (cors['access-control-allow-origin']) {
        cors['access-control-allow-methods'] = 'GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS';
        cors['access-control-allow-headers'] = req.headers['access-control-request-headers'] ?? '';
        cors['access-control-max-age'] = '600';
      }
      res.writeHead(204, cors).end();
      return;
    }
    if (req.url.startsWith('/__control/')) {
      await control(fixture, req, body, res, userSocket);
      return;
    }
    const answer = await fixture.handle({
      method: req.method,
      url: req.url,
      headers: req.headers,
      body: body.length ? body : undefined,
    });
    if (answer.chunks) {
      await writeChunks(res, answer, cors);
      return;
    }
    res.writeHead(answer.status, { ...answer.headers, ...cors }).end(answer.body);
  });

  const userSocket = attachUserSocket(server, fixture.model);
  const chatSocket = attachChatSocket(server, fixture.model);

  const loopback = await listenOnLoopback(server, options.port ?? 0);
  return {
    fixture,
    userSocket,
    chatSocket,
    port: loopback.port,
    origin: loopback.origin,
    allowOrigin: (origin) => allowedOrigins.add(origin),
    close: async () => {
      fixture.release();
      userSocket.closeAll();
      chatSocket.closeAll();
      await loopback.close();
    },
  };
}

async function control(fixture, req, body, res, userSocket) {
  const send = (status, value) => res.writeHead(status, { 'content-type': 'application/json' }).end(JSON.stringify(value ?? null));
  let input = {};
  try {
    input = body.length ? JSON.parse(body.toString('utf8')) : {};
  } catch {
    send(400, { detail: 'control body must be JSON' });
    return;
  }
  const path = req.url.split('?')[0];
  if (path === '/__control/script' && req.method === 'POST') send(200, { id: fixture.script(input) });
  else if (path === '/__control/release' && req.method === 'POST') send(200, { released: fixture.release(input.ids) });
  else if (path === '/__control/held' && req.method === 'GET') send(200, fixture.heldRequests());
  else if (path === '/__control/reset' && req.method === 'POST') send(200, fixture.reset());
  else if (path === '/__control/log' && req.method === 'GET') send(200, fixture.log);
  else if (path === '/__control/user-socket' && req.method === 'POST') send(200, { sent: userSocket.send(input.userId, input.message) });
  else if (path === '/__control/user-socket' && req.method === 'GET') send(200, userSocket.connections());
  else send(404, { detail: 'unknown control endpoint' });
}

// `node web-tests/fixture-server/server.mjs [port]` runs it by hand.
if (import.meta.url === `file://${process.argv[1]}`) {
  const running = await startFixtureServer({ port: Number(process.argv[2] ?? 0) });
  console.log(`fixture API on ${running.origin}`);
}

/** Writes a streamed answer piece by piece, waiting between pieces when asked to. */
async function writeChunks(res, answer, cors) {
  res.writeHead(answer.status, { ...answer.headers, ...cors });
  for (const chunk of answer.chunks) {
    if (res.destroyed) return;
    res.write(chunk);
    if (answer.chunkDelayMs) await new Promise((resolve) => setTimeout(resolve, answer.chunkDelayMs));
  }
  res.end();
}
