// The reporting endpoint from the build's project address:
// https://<32 hex digits of public key>@<host>/<project>. Plain http is taken for
// loopback hosts only (the test fixture).
export interface Endpoint {
  url: string;
  key: string;
}

export function parseDsn(dsn: string | undefined): Endpoint | null {
  if (!dsn) return null;
  let u: URL;
  try {
    u = new URL(dsn.trim());
  } catch {
    return null;
  }
  const loopback = u.hostname === '127.0.0.1' || u.hostname === 'localhost';
  if (u.protocol !== 'https:' && !(u.protocol === 'http:' && loopback)) return null;
  if (!/^[0-9a-f]{32}$/i.test(u.username) || u.password) return null;
  const project = u.pathname.replace(/^\/+|\/+$/g, '');
  if (!/^[0-9A-Za-z_-]+$/.test(project)) return null;
  return { url: `${u.protocol}//${u.host}/api/${project}/error-reports/`, key: u.username };
}
