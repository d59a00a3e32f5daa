// Links of the app's own scheme, as the desktop program hands them over: parsing,
// the acceptance rule that keeps a launch link or a one-time sign-in code from being
// acted on twice, and the texts of the sign-in hand-off's errors.
import { sessionStore, StorageKey, type SafeStorage } from '../storage';

export interface DeepLink {
  url: string;
  /** First non-empty segment of the host-and-path part, lower-cased; "" when none. */
  head: string;
  /** The other non-empty segments joined by "/", case kept. */
  rest: string;
  params: URLSearchParams;
  query: string;
}

export type Delivery = 'cold' | 'live';

/** The page path (and query) a link names, or null for the auth and open heads and an empty link. */
export function pageLinkPath(link: DeepLink): string | null {
  if (link.head === '' || link.head === 'auth' || link.head === 'open') return null;
  const path = `/${[link.head, link.rest].filter((s) => s !== '').join('/')}`;
  return safeOpenPath(link.query !== '' ? `${path}?${link.query}` : path);
}

const LINK = /^(korvel|korvel-staging):\/\/([^?]*)(?:\?(.*))?$/i;

export function parseDeepLink(url: unknown): DeepLink | null {
  if (typeof url !== 'string') return null;
  const m = LINK.exec(url);
  if (!m) return null;
  const segments = m[2].split('/').filter((s) => s !== '');
  const query = m[3] ?? '';
  return {
    url,
    head: (segments[0] ?? '').toLowerCase(),
    rest: segments.slice(1).join('/'),
    params: new URLSearchParams(query),
    query,
  };
}

const SIGN_IN_RESULT = /^(korvel|korvel-staging):\/\/auth\/?\?(.*)$/i;

/** A sign-in result carrying a one-time code. */
export function carriesSignInCode(url: string): boolean {
  const m = SIGN_IN_RESULT.exec(url);
  return m !== null && new URLSearchParams(m[2]).has('code');
}

export const REPEAT_WINDOW_MS = 1500;
export const HANDLED_KEEP = 20;

/** The session's handled list: launch links and sign-in codes already acted on. */
export class HandledList {
  private items: string[] | null = null;
  constructor(private readonly storage: SafeStorage = sessionStore) {}

  private load(): string[] {
    if (this.items) return this.items;
    let read: unknown = null;
    try {
      read = this.storage.getJson<unknown>(StorageKey.deepLinksHandled);
    } catch {
      read = null;
    }
    this.items = Array.isArray(read) ? read.filter((x): x is string => typeof x === 'string') : [];
    return this.items;
  }

  has(url: string): boolean {
    return this.load().includes(url);
  }

  add(url: string): void {
    const items = this.load();
    items.push(url);
    if (items.length > HANDLED_KEEP) items.splice(0, items.length - HANDLED_KEEP);
    try {
      this.storage.setJson(StorageKey.deepLinksHandled, items);
    } catch {
      // the list then lives only in this page's memory
    }
  }
}

/** Decides whether a delivered URL is acted on; one per router. */
export class DeepLinkGate {
  private readonly recent = new Map<string, number>();
  constructor(private readonly handled: HandledList = new HandledList()) {}

  accept(url: string, kind: Delivery, now: number): boolean {
    const last = this.recent.get(url);
    if (last !== undefined && now - last < REPEAT_WINDOW_MS) return false;
    const persistent = kind === 'cold' || carriesSignInCode(url);
    if (persistent && this.handled.has(url)) return false;
    this.recent.set(url, now);
    if (persistent) this.handled.add(url);
    return true;
  }
}

/** Errors the sign-in page explains itself: the router sends them there. */
export const LOGIN_PAGE_ERRORS: ReadonlySet<string> = new Set([
  'apple_cancelled',
  'discord_email_unverified',
  'account_email_unverified',
  'apple_expired',
  'apple_failed',
  'apple_no_email',
  'apple_conflict',
  'apple_email_unverified',
  'account_inactive',
]);

export const DEEP_LINK_TEXTS = {
  'deepLink.error.cancelled': 'Sign-in was cancelled.',
  'deepLink.error.expired': 'Sign-in took too long and expired. Please try again.',
  'deepLink.error.providerFailed': "We couldn't finish signing you in with that provider. Please try again in a moment.",
  'deepLink.error.noEmail': "Your account didn't share an email address with us, so we couldn't sign you in. Try another sign-in method.",
  'deepLink.error.conflict': 'This sign-in is linked to more than one Korvel account. Please contact support so we can sort it out.',
  'deepLink.error.accountInactive': 'This account has been deactivated. If that’s a mistake, please contact support.',
  'deepLink.error.discordEmailUnverified':
    "Your Discord email isn't verified. Verify it in Discord (User Settings > My Account), then try again.",
  'deepLink.error.accountEmailUnverified':
    "An account with this email exists but isn't verified yet. Sign in with your email and password and verify it first.",
  'deepLink.handoffFailed': "Sign-in didn't finish. Please try again.",
} as const;

export type DeepLinkTextKey = keyof typeof DEEP_LINK_TEXTS;

const ERROR_KEYS: Record<string, DeepLinkTextKey> = {
  apple_cancelled: 'deepLink.error.cancelled',
  user_cancelled: 'deepLink.error.cancelled',
  cancelled: 'deepLink.error.cancelled',
  access_denied: 'deepLink.error.cancelled',
  apple_expired: 'deepLink.error.expired',
  expired: 'deepLink.error.expired',
  apple_failed: 'deepLink.error.providerFailed',
  apple_no_email: 'deepLink.error.noEmail',
  apple_conflict: 'deepLink.error.conflict',
  account_inactive: 'deepLink.error.accountInactive',
  discord_email_unverified: 'deepLink.error.discordEmailUnverified',
  account_email_unverified: 'deepLink.error.accountEmailUnverified',
};

export function signInErrorKey(error: string | null | undefined): DeepLinkTextKey {
  return (error && Object.prototype.hasOwnProperty.call(ERROR_KEYS, error) && ERROR_KEYS[error]) || 'deepLink.handoffFailed';
}

// C0 and C1 controls, DEL and the Unicode line and paragraph separators: the address
// parser drops some of them (tab, newline) and joins what was around them, so a path
// holding one may name something else once parsed.
function hasControl(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c <= 0x1f || (c >= 0x7f && c <= 0x9f) || c === 0x2028 || c === 0x2029) return true;
  }
  return false;
}
const APP_BASE = 'https://app.invalid';
// Each layer of percent-encoding is looked through, up to this depth; a path encoded
// deeper than that is refused rather than trusted.
const DECODE_DEPTH = 4;

function plainInAppPath(path: string): boolean {
  if (!path.startsWith('/') || path.startsWith('//') || path.includes('\\') || hasControl(path)) return false;
  let parsed: URL;
  try {
    parsed = new URL(path, APP_BASE);
  } catch {
    return false;
  }
  return parsed.origin === APP_BASE && !parsed.pathname.startsWith('//');
}

/**
 * An in-app path a link may open: "/…" on the app's own host, never "//…", no backslash
 * and no control character, raw or percent-encoded, at any layer of encoding.
 */
export function safeOpenPath(path: unknown): string | null {
  if (typeof path !== 'string') return null;
  let layer = path;
  for (let depth = 0; depth <= DECODE_DEPTH; depth++) {
    if (!plainInAppPath(layer)) return null;
    let next: string;
    try {
      next = decodeURIComponent(layer);
    } catch {
      return null;
    }
    if (next === layer) return path;
    layer = next;
  }
  return null;
}
