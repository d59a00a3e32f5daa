// Where to go after signing in, and the marker that lets the OAuth return page accept
// a key from its address: only a sign-in this browser started recently counts, so a
// forged callback link cannot sign anyone in.
import { localStore, sessionStore, StorageKey, type SafeStorage } from '../lib/storage';
import { splitLanguagePath } from '../lib/i18n/paths';

const RETURN_TTL_MS = 30 * 60 * 1000;
export const OAUTH_PENDING_KEY = StorageKey.oauthPending;
export const OAUTH_PENDING_TTL_MS = 10 * 60 * 1000;

/** An in-app path: one leading "/", never "//" or "/\\", no scheme, no control characters. */
export function isInAppPath(path: unknown): path is string {
  if (typeof path !== 'string' || !path.startsWith('/')) return false;
  if (path.startsWith('//') || path.startsWith('/\\')) return false;
  // eslint-disable-next-line no-control-regex
  if (/[\u0000-\u001f\\]/.test(path)) return false;
  try {
    return new URL(path, 'https://app.invalid').origin === 'https://app.invalid';
  } catch {
    return false;
  }
}

interface ReturnEntry {
  ref: string;
  path: string;
  at: number;
  chat: boolean;
  sent?: boolean;
}

export function saveReturnPath(location: { pathname: string; search?: string }, storage: SafeStorage = localStore, now = Date.now()): void {
  const path = splitLanguagePath(location.pathname).rest + (location.search ?? '');
  storage.setJson(StorageKey.chatReturn, { ref: '', path, at: now, chat: false });
}

export function clearReturnPath(storage: SafeStorage = localStore): void {
  const entry = storage.getJson<ReturnEntry>(StorageKey.chatReturn);
  if (entry && entry.chat === false) storage.remove(StorageKey.chatReturn);
}

function readEntry(storage: SafeStorage, now: number): ReturnEntry | null {
  const entry = storage.getJson<ReturnEntry>(StorageKey.chatReturn);
  if (!entry) {
    if (storage.get(StorageKey.chatReturn) !== null) storage.remove(StorageKey.chatReturn);
    return null;
  }
  const fresh = typeof entry.at === 'number' && now - entry.at >= 0 && now - entry.at <= RETURN_TTL_MS;
  if (!fresh || typeof entry.path !== 'string' || typeof entry.chat !== 'boolean') {
    storage.remove(StorageKey.chatReturn);
    return null;
  }
  return entry;
}

/** The saved path once, when it is an in-app path. */
export function takeReturnPath(storage: SafeStorage = localStore, now = Date.now()): string | null {
  const entry = readEntry(storage, now);
  if (!entry || entry.sent) return null;
  if (entry.chat === false) storage.remove(StorageKey.chatReturn);
  else storage.setJson(StorageKey.chatReturn, { ...entry, sent: true });
  return isInAppPath(entry.path) ? entry.path : null;
}

export function markOAuthPending(storage: SafeStorage = localStore, now = Date.now()): void {
  storage.setJson(OAUTH_PENDING_KEY, { at: now });
}

/** True when this browser started a provider sign-in within 10 minutes; used up. */
export function takeOAuthPending(storage: SafeStorage = localStore, now = Date.now()): boolean {
  const entry = storage.getJson<{ at?: unknown }>(OAUTH_PENDING_KEY);
  storage.remove(OAUTH_PENDING_KEY);
  if (!entry || typeof entry.at !== 'number') return false;
  const age = now - entry.at;
  return age >= 0 && age <= OAUTH_PENDING_TTL_MS;
}

export function clearOAuthKeyCopies(session: SafeStorage = sessionStore): void {
  session.remove(StorageKey.oauthToken);
  try {
    delete (window as { __KORVEL_OAUTH_TOKEN?: string }).__KORVEL_OAUTH_TOKEN;
  } catch {
    // a frozen global stays; it is only read on this page
  }
}
