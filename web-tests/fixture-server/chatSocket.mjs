// The game chat socket of the fixture, on the fixture's HTTP server at /ws/chat/: a
// client sends {type: "auth", ticket} with a ticket from the chat's ticket route, gets
// "ready" and from then on every frame of its room; pings get "pong".
import { acceptUpgrade, closeSocket, frame, onJsonMessages } from './wsFrames.mjs';

export function attachChatSocket(server, model) {
  const clients = new Set();
  const broadcast = (ref, value) => {
    for (const c of clients) if (c.ref === ref) c.send(value);
  };
  const hook = () => model.gameChat.listeners.add(broadcast);
  hook();

  server.on('upgrade', (req, socket) => {
    const path = (req.url ?? '').split('?')[0];
    const key = req.headers['sec-websocket-key'];
    if (path !== '/ws/chat/') return;
    if (!key) {
      socket.end('HTTP/1.1 400 Bad Request\r\n\r\n');
      return;
    }
    // A reset of the model makes a new chat state: listen to it.
    if (!model.gameChat.listeners.has(broadcast)) hook();
    acceptUpgrade(socket, key);
    const client = { socket, ref: null, userId: null, received: [] };
    client.send = (value) => socket.writable && socket.write(frame(JSON.stringify(value)));
    clients.add(client);
    onJsonMessages(socket, (message) => {
      client.received.push(message);
      if (message.type === 'auth') {
        const ticket = model.gameChat.tickets.get(message.ticket);
        model.gameChat.tickets.delete(message.ticket);
        if (!ticket) {
          closeSocket(socket);
          return false;
        }
        client.ref = ticket.ref;
        client.userId = ticket.userId;
        client.send({ type: 'ready' });
      } else if (message.type === 'ping') {
        client.send({ type: 'pong' });
      }
      return true;
    });
    const drop = () => clients.delete(client);
    socket.on('close', drop);
    socket.on('error', drop);
  });

  return {
    /** Sends a frame (any value, also a malformed one) to every authenticated socket of a room. */
    send(ref, value) {
      let sent = 0;
      for (const c of clients) {
        if (c.ref !== ref) continue;
        if (typeof value === 'string') c.socket.writable && c.socket.write(frame(value));
        else c.send(value);
        sent++;
      }
      return sent;
    },
    connections: () => [...clients].map((c) => ({ ref: c.ref, userId: c.userId, received: c.received })),
    closeAll() {
      for (const c of clients) c.socket.destroy();
      clients.clear();
    },
  };
}
