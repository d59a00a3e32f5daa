// The user socket's address comes from the ticket answer. It is taken only when it
// points at the API server itself (relative addresses resolve against it), so a
// tampered answer cannot send the ticket elsewhere.

const SOCKET_SCHEME: Record<string, string> = { 'http:': 'ws:', 'https:': 'wss:', 'ws:': 'ws:', 'wss:': 'wss:' };

export function resolveSocketUrl(wsUrl: string, apiOrigin: string): string | null {
  let api: URL;
  let url: URL;
  try {
    api = new URL(apiOrigin);
    url = new URL(wsUrl, api);
  } catch {
    return null;
  }
  const scheme = SOCKET_SCHEME[url.protocol.toLowerCase()];
  const apiScheme = SOCKET_SCHEME[api.protocol];
  if (!scheme || !apiScheme) return null;
  // Same host and port as the API; never a plain socket under a secure API.
  if (url.host !== api.host) return null;
  if (apiScheme === 'wss:' && scheme !== 'wss:') return null;
  url.protocol = scheme;
  return url.toString();
}
