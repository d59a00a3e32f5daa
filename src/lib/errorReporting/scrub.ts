// What never leaves the page in a report: secrets in paths, queries and fragments, and
// values under secret-looking keys in breadcrumb and span data.
export const FILTERED = '[Filtered]';

const TOKEN_PATHS =
  /(\/(?:reset-password|verify-email|invite\/link|invite|company-invite|invite-links|organizations\/invites|organizations\/share)\/)([^/?#]+)/gi;
const SENSITIVE = /(token|secret|passw(or)?d|signature|api[-_]?key|credential)/i;
const EXACT = new Set(['key', 'code', 'auth', 'sig', 'jwt', 'authorization']);

export function isSensitiveKey(name: string): boolean {
  let decoded = name;
  try {
    decoded = decodeURIComponent(name);
  } catch {
    // keep it as written
  }
  return SENSITIVE.test(decoded) || EXACT.has(decoded.trim().toLowerCase());
}

/** Scrubs "a=1&token=x" (with or without a leading "?" or "#"). */
export function scrubQueryText(text: string): string {
  const lead = /^[?#]/.test(text) ? text[0] : '';
  const body = lead ? text.slice(1) : text;
  if (!body) return text;
  return (
    lead +
    body
      .split('&')
      .map((pair) => {
        const at = pair.indexOf('=');
        if (at < 0) return pair;
        return isSensitiveKey(pair.slice(0, at)) ? `${pair.slice(0, at)}=${FILTERED}` : pair;
      })
      .join('&')
  );
}

/** Scrubs token path segments and the query and fragment of an address. */
export function scrubUrl(url: string): string {
  const hashAt = url.indexOf('#');
  const beforeHash = hashAt >= 0 ? url.slice(0, hashAt) : url;
  const hash = hashAt >= 0 ? url.slice(hashAt) : '';
  const queryAt = beforeHash.indexOf('?');
  const path = queryAt >= 0 ? beforeHash.slice(0, queryAt) : beforeHash;
  const query = queryAt >= 0 ? beforeHash.slice(queryAt) : '';
  return (
    path.replace(TOKEN_PATHS, `$1${FILTERED}`) +
    scrubQueryText(query) +
    (hash.includes('=') ? scrubQueryText(hash) : hash.replace(TOKEN_PATHS, `$1${FILTERED}`))
  );
}

const QUERY_KEYS = new Set(['http.query', 'http.fragment', 'query', 'fragment']);
const isPlain = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && Object.getPrototypeOf(v) === Object.prototype;

/** Scrubs breadcrumb or span data to a depth of 3. */
export function scrubData(data: unknown, depth = 0): unknown {
  if (!isPlain(data)) return data;
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(data)) {
    if (typeof value === 'string' && QUERY_KEYS.has(key)) out[key] = scrubQueryText(value);
    else if (typeof value === 'string' && isSensitiveKey(key)) out[key] = FILTERED;
    else if (typeof value === 'string' && (key === 'url' || key === 'http.url' || key === 'to' || key === 'from'))
      out[key] = scrubUrl(value);
    else if (isPlain(value) && depth < 2) out[key] = scrubData(value, depth + 1);
    else out[key] = value;
  }
  return out;
}

/** Authorization values, "Token <key>" texts, secret query values and token path segments inside free text. */
export function scrubText(text: string): string {
  return text
    .replace(TOKEN_PATHS, `$1${FILTERED}`)
    .replace(/\b(Token|Bearer)\s+[A-Za-z0-9._~+/=-]{8,}/g, `$1 ${FILTERED}`)
    .replace(/([?&#](?:[^=&#\s]*)=)([^&#\s]*)/g, (whole, head: string) =>
      isSensitiveKey(head.slice(1, -1)) ? `${head}${FILTERED}` : whole,
    );
}
