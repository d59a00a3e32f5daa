// The reporting endpoint from the build's project address:
// https://<32 hex digits of public key>@<host>/<project>. Plain http is taken for
// loopback hosts only (the test fixture). Reports go to the service's envelope ingest
// of that project, the public key in the address's query (a simple request: no
// preflight, and the key is public by design).
export interface Endpoint {
  url: string;
  key: string;
  /** The project address as configured, named in each envelope's header. */
  dsn: string;
}

export const INGEST_PROTOCOL_VERSION = '7';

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
  const key = u.username.toLowerCase();
  const url = `${u.protocol}//${u.host}/api/${project}/envelope/?sentry_key=${key}&sentry_version=${INGEST_PROTOCOL_VERSION}`;
  return { url, key, dsn: `${u.protocol}//${key}@${u.host}/${project}` };
}

/** Whether this build has a project address at all; without one no report leaves the page. */
export function buildSendsReports(dsn: string | undefined = import.meta.env.VITE_KORVEL_ERROR_DSN as string | undefined): boolean {
  return parseDsn(dsn) !== null;
}
