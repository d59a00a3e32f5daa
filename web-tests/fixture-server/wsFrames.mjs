// WebSocket framing for the fixture's sockets: the upgrade handshake, text frames out,
// client frames in. Text frames only; a close frame is answered and ends the socket.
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

/** Answers a WebSocket upgrade request with the accept header its key asks for. */
export function acceptUpgrade(socket, key) {
  const accept = createHash('sha1')
    .update(key + GUID)
    .digest('base64');
  socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
}

/** Ends the socket with a close frame. */
export function closeSocket(socket) {
  socket.end(Buffer.from([0x88, 0]));
}

/**
 * Reads JSON text frames from the socket and hands each to onMessage; a close frame ends
 * the socket, other opcodes and unparsable text are skipped. onMessage returns false to
 * stop reading the rest of a chunk (the socket was closed).
 */
export function onJsonMessages(socket, onMessage) {
  let pending = Buffer.alloc(0);
  socket.on('data', (chunk) => {
    const [frames, rest] = readFrames(Buffer.concat([pending, chunk]));
    pending = rest;
    for (const f of frames) {
      if (f.opcode === 8) {
        closeSocket(socket);
        return;
      }
      if (f.opcode !== 1) continue;
      let message;
      try {
        message = JSON.parse(f.data.toString('utf8'));
      } catch {
        continue;
      }
      if (onMessage(message) === false) return;
    }
  });
}
