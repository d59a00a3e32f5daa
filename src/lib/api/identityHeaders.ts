// Anonymous-identity headers that ride along with API requests. Cookie values are only
// forwarded when they have the exact form their issuer uses, so a planted cookie cannot
// smuggle arbitrary text into our request headers.
import type { SafeStorage } from '../storage/safeStorage';
import { StorageKey } from '../storage/storageKeys';

const AID_PATTERN = /^[0-9a-fA-F-]{36}$/;

const COOKIE_HEADERS: ReadonlyArray<[cookie: string, header: string, form: RegExp]> = [
  ['_fbp', 'X-Meta-Fbp', /^fb\.[0-9]\.[0-9]{10,16}\.[0-9]{1,30}$/],
  ['_fbc', 'X-Meta-Fbc', /^fb\.[0-9]\.[0-9]{10,16}\.[A-Za-z0-9_-]{1,450}$/],
  ['_ttp', 'X-TikTok-Ttp', /^[A-Za-z0-9_.-]{8,128}$/],
  ['_rdt_uuid', 'X-Reddit-Uuid', /^[A-Za-z0-9_.-]{8,128}$/],
];

export function parseCookies(text: string): Map<string, string> {
  const jar = new Map<string, string>();
  for (const part of text.split(';')) {
    const eq = part.indexOf('=');
    if (eq < 0) continue;
    const name = part.slice(0, eq).trim();
    let value = part.slice(eq + 1).trim();
    try {
      value = decodeURIComponent(value);
    } catch {
      // keep the raw text; the form check below decides
    }
    if (name && !jar.has(name)) jar.set(name, value);
  }
  return jar;
}

export interface IdentitySources {
  storage: SafeStorage;
  cookies: () => string;
  /** The advertising pixel runs only while this is exactly false. */
  pixelOff: () => unknown;
}

export function identityHeaders(sources: IdentitySources): Record<string, string> {
  const headers: Record<string, string> = {};
  const anonId = sources.storage.get(StorageKey.anonId);
  if (anonId) headers['X-Anon-Id'] = anonId;
  const device = sources.storage.get(StorageKey.mpDeviceId);
  if (device) headers['X-MP-Device-Id'] = device;
  const aid = sources.storage.get(StorageKey.anonymousId);
  if (aid && AID_PATTERN.test(aid)) headers['X-Korvel-Anonymous-Id'] = aid;
  if (sources.pixelOff() === false) {
    const jar = parseCookies(sources.cookies());
    for (const [cookie, header, form] of COOKIE_HEADERS) {
      const value = jar.get(cookie);
      if (value !== undefined && form.test(value)) headers[header] = value;
    }
  }
  return headers;
}
