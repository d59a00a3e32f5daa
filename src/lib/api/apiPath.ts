// Builds API paths from trusted literal parts and checked dynamic segments. Values that
// come from the address bar or from the server never steer a request to another
// endpoint: each segment must match its own pattern, "." and ".." are refused, and no
// percent-encoded form gets through (a "%" never matches). A refused value becomes a
// local not-found error; no request is made.
import { notFoundError } from './errors';

export type SegmentKind = 'id' | 'token' | 'username' | 'slug' | 'name';

export interface PathSegment {
  readonly kind: SegmentKind;
  readonly value: unknown;
}

const PATTERNS: Record<SegmentKind, RegExp> = {
  // decimal ids only: no sign, no exponent, no spaces
  id: /^[0-9]{1,20}$/,
  // opaque tokens (invites, share links, tickets)
  token: /^[A-Za-z0-9._~-]{1,512}$/,
  username: /^[A-Za-z0-9._@+-]{1,150}$/,
  slug: /^[A-Za-z0-9_-]{1,200}$/,
  // engine game names: words, spaces, dots and dashes; never a slash
  name: /^[A-Za-z0-9_][A-Za-z0-9 ._-]{0,199}$/,
};

/** Wraps a dynamic value with the pattern it must match. */
export const seg = {
  id: (value: unknown): PathSegment => ({ kind: 'id', value }),
  token: (value: unknown): PathSegment => ({ kind: 'token', value }),
  username: (value: unknown): PathSegment => ({ kind: 'username', value }),
  slug: (value: unknown): PathSegment => ({ kind: 'slug', value }),
  name: (value: unknown): PathSegment => ({ kind: 'name', value }),
};

/** The checked, encoded text of one segment, or null when the value is refused. */
export function checkSegment(segment: PathSegment): string | null {
  const { kind, value } = segment;
  let text: string;
  if (typeof value === 'number') {
    if (kind !== 'id' || !Number.isSafeInteger(value) || value < 0) return null;
    text = String(value);
  } else if (typeof value === 'string') {
    text = value;
  } else {
    return null;
  }
  if (text === '.' || text === '..') return null;
  if (!PATTERNS[kind].test(text)) return null;
  return encodeURIComponent(text);
}

export class PathRefusedError extends Error {
  constructor(readonly kind: SegmentKind) {
    super(`refused ${kind} segment`);
    this.name = 'PathRefusedError';
  }
}

/**
 * Template tag: apiPath`/games/${seg.id(gameId)}/files/`. Every interpolation must be a
 * `seg.*` wrapper; the result always ends in "/". Throws a not-found error (status 404,
 * code "ERR_BAD_PATH") when a segment is refused.
 */
export function apiPath(strings: TemplateStringsArray, ...segments: PathSegment[]): string {
  const path = tryApiPath(strings, ...segments);
  if (path === null) {
    const refused = segments.find((s) => !isSegment(s) || checkSegment(s) === null);
    throw notFoundError(`refused ${refused && isSegment(refused) ? refused.kind : 'path'} segment`, 'ERR_BAD_PATH');
  }
  return path;
}

/** Like apiPath, but gives null instead of throwing. */
export function tryApiPath(strings: TemplateStringsArray, ...segments: PathSegment[]): string | null {
  let out = strings[0];
  for (let i = 0; i < segments.length; i++) {
    const segment = segments[i];
    if (!isSegment(segment)) return null;
    const text = checkSegment(segment);
    if (text === null) return null;
    out += text + strings[i + 1];
  }
  if (!out.startsWith('/')) out = `/${out}`;
  return out.endsWith('/') ? out : `${out}/`;
}

function isSegment(value: unknown): value is PathSegment {
  return (
    typeof value === 'object' &&
    value !== null &&
    'kind' in value &&
    Object.prototype.hasOwnProperty.call(PATTERNS, (value as PathSegment).kind)
  );
}
