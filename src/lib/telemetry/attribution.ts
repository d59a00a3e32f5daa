// Campaign attribution: where a visitor came from, kept in a 90-day cookie as the
// first and the last touch, and the campaign part of every batch's `source` context.
import { hostIn } from '../analyticsGate.js';
import { parseCookies } from '../api/identityHeaders';
import { StorageKey } from '../storage/storageKeys';
import { maskPath as maskPagePath } from './pageNames';

// A play token rides in a path segment after "/_pt/": it is as secret as a reset key.
const maskPath = (pathname: string) => maskPagePath(pathname).replace(/\/_pt\/[^/?#]+/g, '/_pt/[Filtered]');

const NAMED_KEYS = new Set([
  'gclid',
  'gad_source',
  'gad_campaignid',
  'fbclid',
  'msclkid',
  'ttclid',
  'twclid',
  'li_fat_id',
  'igshid',
  'yclid',
  'dclid',
  'wbraid',
  'gbraid',
  'rdt_cid',
  'ScCid',
  'epik',
  '_kx',
  'ref',
  'referrer',
  'source',
  'src',
]);

export const isCampaignKey = (key: string): boolean => key.startsWith('utm_') || NAMED_KEYS.has(key);

const ATTRIBUTION_DAYS = 90;
// A cookie travels with every request to the site: long values are cut so the jar stays small.
const MAX_VALUE = 500;

/** `src` may arrive chained ("a?src=share"): the last value that is not "share" wins. */
export function srcValue(raw: string): string {
  const parts = raw.split('?src=').filter((p) => p !== '' && p !== 'share');
  return parts.length > 0 ? parts[parts.length - 1] : 'share';
}

/** The campaign keys of an address's query ("undefined" and empty values are ignored). */
export function campaignKeys(search: string): Record<string, string> {
  const keys: Record<string, string> = {};
  for (const [key, value] of new URLSearchParams(search)) {
    if (!isCampaignKey(key) || value === '' || value === 'undefined' || key in keys) continue;
    keys[key] = (key === 'src' ? srcValue(value) : value).slice(0, MAX_VALUE);
  }
  return keys;
}

// Query values named like keys ("token", "reset_token") are secrets that must not be kept.
const SECRET_QUERY_KEY = /token$|^krv_pt$/i;

/** An address with secret path segments masked and secret query values filtered. */
export function safeUrl(href: string): string {
  try {
    const url = new URL(href);
    url.pathname = maskPath(url.pathname);
    for (const key of [...url.searchParams.keys()]) {
      if (SECRET_QUERY_KEY.test(key)) url.searchParams.set(key, '[Filtered]');
    }
    url.hash = '';
    return url.toString();
  } catch {
    return '';
  }
}

/** Origin and masked path only: no query, no fragment. */
export function reduceReferrer(referrer: string | undefined | null): string | undefined {
  if (!referrer) return undefined;
  try {
    const url = new URL(referrer);
    if (!/^https?:$/.test(url.protocol)) return undefined;
    return url.origin + maskPath(url.pathname);
  } catch {
    return undefined;
  }
}

export function hostOf(address: string | undefined | null): string | undefined {
  if (!address) return undefined;
  try {
    return new URL(address).hostname || undefined;
  } catch {
    return undefined;
  }
}

export type Touch = Record<string, string | undefined>;
export interface StoredAttribution {
  first_touch: Touch | null;
  last_touch: Touch | null;
}

export interface AttributionEnv {
  href: string;
  referrer: string;
  cookies: () => string;
  setCookie: (text: string) => void;
  now: number;
  /**
   * The site's own domains: coming back from one of them (the API host after a provider
   * sign-in, another of our sites) is not a new source.
   */
  ownDomains?: readonly string[];
}

const OWN_DOMAINS = ((import.meta.env as Record<string, string | undefined>).VITE_KORVEL_SITE_DOMAINS ?? '')
  .split(',')
  .map((h) => h.trim())
  .filter(Boolean);

const browserEnv = (): AttributionEnv => ({
  href: window.location.href,
  referrer: document.referrer,
  cookies: () => document.cookie,
  setCookie: (text) => {
    document.cookie = text;
  },
  now: Date.now(),
});

const isTouch = (value: unknown): value is Touch =>
  typeof value === 'object' &&
  value !== null &&
  !Array.isArray(value) &&
  Object.values(value).every((v) => v === undefined || typeof v === 'string');

/** The stored first and last touch (each null when absent or unreadable). */
export function storedAttribution(cookies: () => string = () => document.cookie): StoredAttribution {
  const raw = parseCookies(cookies()).get(StorageKey.attributionCookie);
  let parsed: unknown = null;
  try {
    parsed = raw ? JSON.parse(raw) : null;
  } catch {
    parsed = null;
  }
  const held = (parsed ?? {}) as { first_touch?: unknown; last_touch?: unknown };
  return {
    first_touch: isTouch(held.first_touch) ? held.first_touch : null,
    last_touch: isTouch(held.last_touch) ? held.last_touch : null,
  };
}

/**
 * Landing with campaign keys or from another host records a new last touch (and the
 * first touch when none is held). Returns the touch recorded, or null.
 */
export function captureAttribution(env: AttributionEnv = browserEnv()): Touch | null {
  let landing: URL;
  try {
    landing = new URL(env.href);
  } catch {
    return null;
  }
  const keys = campaignKeys(landing.search);
  const referrerHost = hostOf(env.referrer);
  const fromElsewhere =
    referrerHost !== undefined && referrerHost !== landing.hostname && !hostIn(referrerHost, env.ownDomains ?? OWN_DOMAINS);
  if (Object.keys(keys).length === 0 && !fromElsewhere) return null;
  const touch: Touch = {
    url: safeUrl(env.href).slice(0, MAX_VALUE),
    path: maskPath(landing.pathname).slice(0, MAX_VALUE),
    referrer: env.referrer ? safeUrl(env.referrer).slice(0, MAX_VALUE) || undefined : undefined,
    referrer_hostname: referrerHost,
    captured_at: new Date(env.now).toISOString(),
    ...keys,
  };
  const held = storedAttribution(env.cookies);
  const secure = landing.protocol === 'https:' ? '; Secure' : '';
  env.setCookie(attributionCookie(held.first_touch ?? touch, touch, secure));
  return touch;
}

// Browsers drop a cookie whose name and value pass 4096 bytes; ours stays well inside.
export const MAX_COOKIE_BYTES = 4000;
const VALUE_CUTS = [MAX_VALUE, 200, 80, 32, 12];
const CORE_KEYS = ['path', 'captured_at', 'referrer_hostname', 'utm_source', 'utm_medium', 'utm_campaign', 'src'];

const cutTouch = (touch: Touch, max: number, keys?: readonly string[]): Touch =>
  Object.fromEntries(
    Object.entries(touch)
      .filter(([k, v]) => v !== undefined && (!keys || keys.includes(k)))
      // The capture time is the record's anchor: it is never cut.
      .map(([k, v]) => [k.slice(0, 40), k === 'captured_at' ? (v as string) : (v as string).slice(0, max)]),
  );

/**
 * The cookie line for the two touches. Many long campaign keys (or ones that grow when
 * escaped) would push it past what a browser keeps, losing the whole record: the values
 * are cut shorter, then only the core keys are kept, until it fits.
 */
export function attributionCookie(first: Touch, last: Touch, secure = ''): string {
  const line = (f: Touch, l: Touch) =>
    `${StorageKey.attributionCookie}=${encodeURIComponent(JSON.stringify({ first_touch: f, last_touch: l }))}; Max-Age=${ATTRIBUTION_DAYS * 86400}; Path=/; SameSite=Lax${secure}`;
  const fits = (text: string) => new TextEncoder().encode(text.split(';')[0]).length <= MAX_COOKIE_BYTES;
  for (const keys of [undefined, CORE_KEYS]) {
    for (const max of VALUE_CUTS) {
      const text = line(cutTouch(first, max, keys), cutTouch(last, max, keys));
      if (fits(text)) return text;
    }
  }
  return line({ captured_at: first.captured_at }, { captured_at: last.captured_at });
}

/** A touch as it rides in event batches: path masked, referrer reduced, url dropped. */
export function contextTouch(touch: Touch | null): Touch | undefined {
  if (!touch) return undefined;
  const { url: _url, ...rest } = touch;
  return {
    ...rest,
    ...(rest.path !== undefined ? { path: maskPath(rest.path) } : {}),
    ...(rest.referrer !== undefined ? { referrer: reduceReferrer(rest.referrer) } : {}),
  };
}

/** The `source` context of every batch, fixed when the pipeline starts. */
export function sourceContext(href: string, referrer: string, stored: StoredAttribution): Record<string, unknown> {
  let landing: URL | null = null;
  try {
    landing = new URL(href);
  } catch {
    landing = null;
  }
  // The campaign keys come first: a query key named "referrer" must not stand in for
  // the document's own referrer.
  const source: Record<string, unknown> = { ...(landing ? campaignKeys(landing.search) : {}) };
  const fixed = {
    landing_page: landing ? maskPath(landing.pathname) : undefined,
    referrer: reduceReferrer(referrer),
    referrer_domain: hostOf(referrer),
  };
  for (const [key, value] of Object.entries(fixed)) if (value !== undefined) source[key] = value;
  const first = contextTouch(stored.first_touch);
  const last = contextTouch(stored.last_touch);
  if (first) source.first_touch = first;
  if (last) source.last_touch = last;
  return source;
}
