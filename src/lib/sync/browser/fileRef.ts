// Where the browser client downloads a file the sync server handed over by reference.
// The address is built on the sync socket's own origin; the sign-in token is added only
// when the result stays on that origin, so a hostile reference never receives it.

export class FileRefRefused extends Error {
  constructor(readonly reason: 'not-absolute-path' | 'other-origin' | 'bad-socket-url') {
    super(`file reference refused: ${reason}`);
    this.name = 'FileRefRefused';
  }
}

export function downloadUrl(wsUrl: string, refUrl: string): string {
  let socket: URL;
  try {
    socket = new URL(wsUrl);
  } catch {
    throw new FileRefRefused('bad-socket-url');
  }
  if (socket.protocol !== 'wss:' && socket.protocol !== 'ws:') throw new FileRefRefused('bad-socket-url');
  if (!refUrl.startsWith('/') || refUrl.startsWith('//')) throw new FileRefRefused('not-absolute-path');
  const scheme = socket.protocol === 'wss:' ? 'https:' : 'http:';
  const at = socket.pathname.lastIndexOf('/sync/');
  const prefix = at > 0 ? socket.pathname.slice(0, at) : '';
  const base = `${scheme}//${socket.host}`;
  const target = new URL(prefix + refUrl, base);
  if (target.origin !== new URL(base).origin) throw new FileRefRefused('other-origin');
  target.searchParams.set('token', socket.searchParams.get('token') ?? '');
  const storage = socket.searchParams.get('storage_backend');
  if (storage !== null) target.searchParams.set('storage_backend', storage);
  return target.toString();
}
