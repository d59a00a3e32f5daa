// The user socket of the fixture: a minimal WebSocket server (text frames only) on the
// fixture's HTTP server. A client authenticates with a ticket from /api/activity/ticket/
// and gets "ready" with its unread counts; pings are answered unless the model says to
// stay silent. Tests push messages with send(userId, message).
import { acceptUpgrade, closeSocket, frame, onJsonMessages } from './wsFrames.mjs';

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
    acceptUpgrade(socket, key);
    const client = { socket, userId: null, received: [] };
    clients.add(client);
    model.socketConnections.push(client);
    const sendJson = (value) => socket.writable && socket.write(frame(JSON.stringify(value)));
    client.send = sendJson;
    onJsonMessages(socket, (message) => {
      client.received.push(message);
      if (message.type === 'auth') {
        const userId = model.socketTickets.get(message.ticket);
        model.socketTickets.delete(message.ticket);
        if (userId === undefined) {
          closeSocket(socket);
          return false;
        }
        client.userId = userId;
        sendJson({ type: 'ready', unread: model.unreadOf(userId) });
      } else if (message.type === 'ping' && !model.socketSilent) {
        sendJson({ type: 'pong' });
      }
      return true;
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
