// The user socket of the fixture: a minimal WebSocket server (text frames only) on the
// fixture's HTTP server. A client authenticates with a ticket from /api/activity/ticket/
// and gets "ready" with its unread counts; pings are answered unless the model says to
// stay silent. Tests push messages with send(userId, message).
import { createHash } from 'node:crypto';

const GUID = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11';

export function frame(text) {
  const payload = Buffer.from(text, 'utf8');
  const n = payload.length;
  const head = n < 126 ? Buffer.from([0x81, n]) : n < 65536 ? Buffer.from([0x81, 126, n >> 8, n & 255]) : null;
  if (!head) {
    const big = Buffer.alloc(10);
    big[0] = 0x81;
    big[1] = 127;
    big.writeBigUInt64BE(BigInt(n), 2);
    return Buffer.concat([big, payload]);
  }
  return Buffer.concat([head, payload]);
}

/** Splits client frames out of a buffer; gives [frames, rest]. */
export function readFrames(buffer) {
  const frames = [];
  let at = 0;
  for (;;) {
    if (buffer.length - at < 2) break;
    const opcode = buffer[at] & 0x0f;
    const masked = (buffer[at + 1] & 0x80) !== 0;
    let len = buffer[at + 1] & 0x7f;
    let offset = at + 2;
    if (len === 126) {
      if (buffer.length < offset + 2) break;
      len = buffer.readUInt16BE(offset);
      offset += 2;
    } else if (len === 127) {
      if (buffer.length < offset + 8) break;
      len = Number(buffer.readBigUInt64BE(offset));
      offset += 8;
    }
    const maskAt = offset;
    if (masked) offset += 4;
    if (buffer.length < offset + len) break;
    const data = Buffer.from(buffer.subarray(offset, offset + len));
    if (masked) for (let i = 0; i < len; i++) data[i] ^= buffer[maskAt + (i % 4)];
    frames.push({ opcode, data });
    at = offset + len;
  }
  return [frames, buffer.subarray(at)];
}

export function attachUserSocket(server, model) {
  const clients = new Set();

  server.on('upgrade', (req, socket) => {
    const path = (req.url ?? '').split('?')[0];
    const key = req.headers['sec-websocket-key'];
    // The chat socket answers its own path on the same server.
    if (path === '/ws/chat/') return;
    if (path !== '/ws/user/' || !key) {
      socket.end('HTTP/1.1 404 Not Found\r\n\r\n');
      return;
    }
    const accept = createHash('sha1')
      .update(key + GUID)
      .digest('base64');
    socket.write(
      `HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`,
    );
    const client = { socket, userId: null, received: [] };
    clients.add(client);
    model.socketConnections.push(client);
    let pending = Buffer.alloc(0);
    const sendJson = (value) => socket.writable && socket.write(frame(JSON.stringify(value)));
    client.send = sendJson;
    socket.on('data', (chunk) => {
      const [frames, rest] = readFrames(Buffer.concat([pending, chunk]));
      pending = rest;
      for (const f of frames) {
        if (f.opcode === 8) {
          socket.end(Buffer.from([0x88, 0]));
          return;
        }
        if (f.opcode !== 1) continue;
        let message;
        try {
          message = JSON.parse(f.data.toString('utf8'));
        } catch {
          continue;
        }
        client.received.push(message);
        if (message.type === 'auth') {
          const userId = model.socketTickets.get(message.ticket);
          model.socketTickets.delete(message.ticket);
          if (userId === undefined) {
            socket.end(Buffer.from([0x88, 0]));
            return;
          }
          client.userId = userId;
          sendJson({ type: 'ready', unread: model.unreadOf(userId) });
        } else if (message.type === 'ping' && !model.socketSilent) {
          sendJson({ type: 'pong' });
        }
      }
    });
    const drop = () => clients.delete(client);
    socket.on('close', drop);
    socket.on('error', drop);
  });

  return {
    /** Sends a message to every authenticated connection of the user (all when none given). */
    send(userId, message) {
      let sent = 0;
      for (const c of clients) {
        if (c.userId === null || (userId !== undefined && userId !== null && c.userId !== userId)) continue;
        c.send(message);
        sent++;
      }
      return sent;
    },
    connections: () => [...clients].map((c) => ({ userId: c.userId, received: c.received })),
    closeAll() {
      for (const c of clients) c.socket.destroy();
      clients.clear();
    },
  };
}
