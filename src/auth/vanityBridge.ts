// The game-domain half of the auth bridge. A game served on its own address cannot read
// the site's storage, so it frames the site's /auth-bridge.html and asks it for the
// sign-in key and the guest id. Only messages from that frame and the site's origin
// count, and only well-formed values are stored.
import { SITE_DOMAINS } from '../lib/config/buildSettings';
import { siteOriginAbove } from '../lib/config/siteDomains';
import { localStore, StorageKey, type SafeStorage } from '../lib/storage';
import { setAuthBridgeClient, type AuthBridgeClient } from './bridgeClient';

export const BRIDGE_PREFIX = 'korvel-auth-bridge:';
export const BRIDGE_WAIT_MS = 1500;

const SAFE_TOKEN = /^[A-Za-z0-9._-]{1,512}$/;
const SAFE_GUEST = /^[A-Za-z0-9_-]{8,128}$/;

export interface VanityBoot {
  ref: string;
  lang?: string;
}

/** The boot record the server writes on a game's own address, or none. */
export function readVanityBoot(doc: Document = document): VanityBoot | null {
  const raw = doc.documentElement.getAttribute('data-vanity-boot');
  if (!raw) return null;
  try {
    const value = JSON.parse(raw) as Partial<VanityBoot> | null;
    if (!value || typeof value.ref !== 'string' || value.ref === '') return null;
    return typeof value.lang === 'string' ? { ref: value.ref, lang: value.lang } : { ref: value.ref };
  } catch {
    return null;
  }
}

// Loopback hosts (game.localhost) stand for a game's own address while developing.
const BRIDGE_DOMAINS: readonly string[] = import.meta.env.DEV ? [...SITE_DOMAINS, 'localhost'] : SITE_DOMAINS;

/**
 * The site's origin that serves the bridge: the configured site domain this page's host
 * lies under; none elsewhere. Only the site itself may hand this page a sign-in key or
 * learn its guest id, so an arbitrary parent domain is never trusted.
 */
export function parentOrigin(
  loc: Pick<Location, 'protocol' | 'hostname' | 'port'>,
  domains: readonly string[] = BRIDGE_DOMAINS,
): string | null {
  return siteOriginAbove(loc, domains);
}

export interface VanityBridgeOptions {
  win?: Window;
  storage?: SafeStorage;
  waitMs?: number;
}

/**
 * Frames the site's bridge and resolves once it told the key and guest id, or after
 * the wait. The page's session tells the bridge about later sign-ins and sign-outs.
 */
export function startVanityAuthBridge({
  win = window,
  storage = localStore,
  waitMs = BRIDGE_WAIT_MS,
}: VanityBridgeOptions = {}): Promise<void> {
  const origin = parentOrigin(win.location);
  if (!origin) return Promise.resolve();
  const doc = win.document;
  const frame = doc.createElement('iframe');
  frame.src = `${origin}/auth-bridge.html`;
  frame.title = 'auth bridge';
  frame.setAttribute('aria-hidden', 'true');
  frame.tabIndex = -1;
  frame.style.cssText = 'position:absolute;width:0;height:0;border:0;visibility:hidden';

  const post = (kind: string, fields: Record<string, unknown> = {}) =>
    frame.contentWindow?.postMessage({ type: BRIDGE_PREFIX + kind, ...fields }, origin);

  const client: AuthBridgeClient = {
    setToken: (token) => post('set-token', { token }),
    clearToken: () => post('clear-token'),
    forgetGuest: (guestId) => post('forget-guest', { guestId }),
  };

  return new Promise<void>((resolve) => {
    let waiting = true;
    const finish = () => {
      if (!waiting) return;
      waiting = false;
      clearTimeout(timer);
      resolve();
    };
    const timer = setTimeout(finish, waitMs);
    win.addEventListener('message', (event: MessageEvent) => {
      if (event.origin !== origin || event.source !== frame.contentWindow || event.source === null) return;
      const data = event.data as { type?: unknown; token?: unknown; guestId?: unknown } | null;
      if (!data || typeof data.type !== 'string' || !data.type.startsWith(BRIDGE_PREFIX)) return;
      const kind = data.type.slice(BRIDGE_PREFIX.length);
      if (kind === 'ready') {
        post('hello', { guestId: storage.get(StorageKey.playGuestDevice) });
      } else if (kind === 'state') {
        if (typeof data.token === 'string' && SAFE_TOKEN.test(data.token)) storage.set(StorageKey.authToken, data.token);
        else if (data.token === null) storage.remove(StorageKey.authToken);
        if (typeof data.guestId === 'string' && SAFE_GUEST.test(data.guestId)) storage.set(StorageKey.playGuestDevice, data.guestId);
        finish();
      }
    });
    (doc.body ?? doc.documentElement).appendChild(frame);
    setAuthBridgeClient(client);
  });
}
