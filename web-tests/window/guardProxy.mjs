// The window's proxy for every host outside loopback (korvel-loopback takes it from
// KORVEL_TEST_PROXY under automation): it refuses each request and keeps its address,
// so a test fails when the program reached outside the machine, as in the browser rig.
import http from 'node:http';

export async function startGuardProxy() {
  const outside = [];
  const server = http.createServer((req, res) => {
    outside.push(req.url); // an absolute URL: http://host/path
    res.writeHead(403, { 'content-type': 'text/plain' }).end('outside loopback: refused by the window tests');
  });
  server.on('connect', (req, socket) => {
    outside.push(`https://${req.url}`); // host:port of a tunnel (https, wss)
    socket.end('HTTP/1.1 403 Forbidden\r\ncontent-length: 0\r\n\r\n');
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    outside,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
