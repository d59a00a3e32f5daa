// Sending the user to outside addresses. Inside the desktop program the page never
// navigates its only window away: if both native openers fail, the user gets a toast
// with the link to copy instead.
import { createElement } from 'react';
import { toast } from 'sonner';
import { API_ORIGIN, DISCORD_API_ORIGIN } from '../config/buildSettings';
import { isDesktop } from './desktopShell';
import { pageText } from '../i18n/pageText';
import { sessionStore, StorageKey, type SafeStorage } from '../storage';

export interface OpenOptions {
  newTab?: boolean;
}

export interface OpenDeps {
  desktop?: boolean;
  openDesktop?: (url: string) => Promise<void>;
  openShell?: (url: string) => Promise<void>;
  navigate?: (url: string) => void;
  openTab?: (url: string) => void;
  showCopyable?: (url: string) => void;
}

const shellOpen = async (url: string) => {
  const { invoke } = await import('./nativeBridge');
  await invoke('plugin:shell|open', { path: url });
};

const desktopOpen = async (url: string) => {
  const { desktopOpenExternal } = await import('./desktopShell');
  await desktopOpenExternal(url);
};

function CopyableLink({ url }: { url: string }) {
  return createElement(
    'div',
    { className: 'flex flex-col gap-1' },
    createElement('span', null, pageText('common', 'openExternal.failed', "We couldn't open your browser. Copy this link:")),
    createElement('input', {
      readOnly: true,
      value: url,
      'aria-label': pageText('common', 'openExternal.linkLabel', 'Link to open'),
      className: 'w-full rounded border px-1 text-xs',
      onFocus: (e: { currentTarget: HTMLInputElement }) => e.currentTarget.select(),
    }),
    createElement(
      'button',
      { type: 'button', className: 'self-start underline', onClick: () => void navigator.clipboard?.writeText(url).catch(() => {}) },
      pageText('common', 'openExternal.copy', 'Copy link'),
    ),
  );
}

const showCopyableToast = (url: string) => {
  toast(createElement(CopyableLink, { url }), { duration: 30000 });
};

export async function openExternalUrl(url: string, { newTab = false }: OpenOptions = {}, deps: OpenDeps = {}): Promise<void> {
  const desktop = deps.desktop ?? isDesktop();
  if (desktop) {
    try {
      await (deps.openDesktop ?? desktopOpen)(url);
      return;
    } catch (first) {
      try {
        await (deps.openShell ?? shellOpen)(url);
        return;
      } catch {
        console.error('[externalFlow] opening externally failed, falling back', first);
      }
    }
    (deps.showCopyable ?? showCopyableToast)(url);
    return;
  }
  if (newTab) (deps.openTab ?? ((u) => window.open(u, '_blank', 'noopener')))(url);
  else (deps.navigate ?? ((u) => window.location.assign(u)))(url);
}

export type Provider = 'google' | 'apple' | 'discord';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function providerLoginUrl(provider: Provider, desktop: boolean, anonymousId?: string | null): string {
  const origin = provider === 'discord' ? DISCORD_API_ORIGIN : API_ORIGIN;
  if (desktop) return `${origin}/accounts/desktop/${provider}/login/`;
  let url = `${origin}/accounts/${provider}/login/?process=login`;
  if (anonymousId && UUID.test(anonymousId)) url += `&anonymous_id=${encodeURIComponent(anonymousId)}`;
  return url;
}

// A desktop hand-off deep link is only accepted while a sign-in started in this window
// is pending, so a link clicked elsewhere cannot sign the program in. The marker lives
// in session storage: the page may be reloaded while the user is in the browser, and
// the code that comes back must still be taken; a new launch starts without one.
const DESKTOP_SIGN_IN_WINDOW_MS = 10 * 60 * 1000;

export function markDesktopSignInStarted(now = Date.now(), store: SafeStorage = sessionStore): void {
  store.setJson(StorageKey.desktopSignInPending, { at: now });
}

/** True once for a hand-off that this window asked for; the marker is used up. */
export function takeDesktopSignInPending(now = Date.now(), store: SafeStorage = sessionStore): boolean {
  const marker = store.getJson<{ at?: unknown }>(StorageKey.desktopSignInPending);
  store.remove(StorageKey.desktopSignInPending);
  const started = marker && typeof marker.at === 'number' && Number.isFinite(marker.at) ? marker.at : null;
  return started !== null && now - started >= 0 && now - started <= DESKTOP_SIGN_IN_WINDOW_MS;
}

export async function startProviderSignIn(
  provider: Provider,
  deps: OpenDeps & { anonymousId?: string | null; markBrowserPending?: () => void } = {},
): Promise<void> {
  const desktop = deps.desktop ?? isDesktop();
  const url = providerLoginUrl(provider, desktop, deps.anonymousId);
  if (desktop) {
    markDesktopSignInStarted();
    await openExternalUrl(url, {}, deps);
    return;
  }
  deps.markBrowserPending?.();
  (deps.navigate ?? ((u) => window.location.assign(u)))(url);
}
