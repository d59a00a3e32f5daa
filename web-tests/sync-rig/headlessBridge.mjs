// The native core for page tests: spawns korvel-headless with its own HOME and XDG
// folders, speaks its JSON-lines protocol, and serves the page's invoke/listen over a
// WebSocket on 127.0.0.1 (one JSON message per frame: {id, cmd, args} from the page,
// {id, ok, value | error} and {event, payload} to it).
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync } from 'node:fs';
import { createServer } from 'node:http';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { WebSocketServer } from 'ws';

export function headlessBinary(root) {
  const bin = process.env.KORVEL_HEADLESS ?? path.join(root, 'build', 'bin', 'korvel-headless');
  if (!existsSync(bin)) throw new Error(`${bin} is missing: build it with "make native"`);
  return bin;
}

export async function startHeadlessBridge({ root, home = mkdtempSync(path.join(os.tmpdir(), 'korvel-e2e-')), log = () => {} }) {
  for (const dir of ['Documents', '.local/share', '.config']) mkdirSync(path.join(home, dir), { recursive: true });
  const child = spawn(headlessBinary(root), [], {
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: path.join(home, '.local/share'),
      XDG_CONFIG_HOME: path.join(home, '.config'),
      KORVEL_LOG: process.env.KORVEL_LOG ?? 'info',
    },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const stderr = [];
  readline.createInterface({ input: child.stderr }).on('line', (line) => {
    stderr.push(line);
    if (stderr.length > 400) stderr.shift();
    log(line);
  });

  let nextId = 1;
  const waiting = new Map();
  const calls = [];
  const events = [];
  const clients = new Set();
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      return;
    }
    if (typeof message.event === 'string') {
      events.push(message);
      const text = JSON.stringify(message);
      for (const ws of clients) ws.send(text);
      return;
    }
    const done = waiting.get(message.id);
    if (!done) return;
    waiting.delete(message.id);
    done(message);
  });

  const send = (request) =>
    new Promise((resolve) => {
      const id = nextId++;
      waiting.set(id, resolve);
      child.stdin.write(`${JSON.stringify({ ...request, id })}\n`);
    });

  /** One command, as the page would call it; rejects with the native error text. */
  async function call(cmd, args = {}) {
    calls.push({ cmd, args });
    const answer = await send({ cmd, args });
    if (!answer.ok) throw new Error(answer.error);
    return answer.value;
  }

  const http = createServer((_req, res) => res.writeHead(404).end());
  const wss = new WebSocketServer({ server: http, path: '/bridge' });
  wss.on('connection', (ws, req) => {
    // Only pages of this run reach the core: the bridge listens on loopback and the
    // token in its URL is known to the test alone.
    if (new URL(req.url, 'http://x').searchParams.get('key') !== key) return ws.close(1008, 'unknown page');
    clients.add(ws);
    ws.on('close', () => clients.delete(ws));
    ws.on('message', async (data) => {
      let request;
      try {
        request = JSON.parse(String(data));
      } catch {
        return;
      }
      calls.push({ cmd: request.cmd, args: request.args ?? {} });
      const answer = await send({ cmd: request.cmd, args: request.args ?? {} });
      if (ws.readyState === ws.OPEN) ws.send(JSON.stringify({ id: request.id, ok: answer.ok, value: answer.value, error: answer.error }));
    });
  });
  const key = Math.random().toString(36).slice(2);
  await new Promise((resolve) => http.listen(0, '127.0.0.1', resolve));
  const url = `ws://127.0.0.1:${http.address().port}/bridge?key=${key}`;

  return {
    url,
    home,
    calls,
    events,
    stderr,
    call,
    /** The next folder-picker answer (null cancels). */
    pickerAnswer: (answer) => send({ control: 'picker', answer }),
    callsOf: (cmd) => calls.filter((c) => c.cmd === cmd).map((c) => c.args),
    async close() {
      for (const ws of clients) ws.terminate();
      await new Promise((resolve) => wss.close(() => resolve()));
      await new Promise((resolve) => http.close(() => resolve()));
      child.stdin.end();
      const exited = new Promise((resolve) => child.once('exit', resolve));
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
    },
  };
}
