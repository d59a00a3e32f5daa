// Mounted once under the router in the desktop program: asks the native side for the
// links that launched the program, then follows the links later launches hand over.
import { useEffect, useRef } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { toast } from 'sonner';
import { useAuth } from '../auth/AuthProvider';
import { takeReturnPath } from '../auth/returnPath';
import { checkUser } from '../auth/session';
import { api } from '../lib/api';
import { localizeTarget, splitLanguagePath } from '../lib/i18n/paths';
import { localStore, StorageKey } from '../lib/storage';
import { productEvent } from '../lib/telemetry';
import { createDeepLinkRouter, type DeepLinkDeps, type HandoffAnswer } from './deepLinkRouter';
import { isDesktop } from '../lib/desktop/desktopShell';
import { pageStartAddress } from '../lib/desktop/launchPage';
import { takeDesktopSignInPending } from '../lib/desktop/openExternal';
import { useShellTexts } from '../lib/desktop/shellTexts';

export const NEW_URL_EVENT = 'deep-link://new-url';

export function useDeepLinks(): void {
  const navigate = useNavigate();
  const location = useLocation();
  const { session } = useAuth();
  const text = useShellTexts();
  const live = useRef({ pathname: location.pathname, text });
  live.current = { pathname: location.pathname, text };

  useEffect(() => {
    if (!isDesktop()) return;
    const deps: DeepLinkDeps = {
      navigate: (to) => navigate(localizeTarget(to, splitLanguagePath(live.current.pathname).language)),
      navigateExact: (to) => navigate(to),
      currentPathname: () => live.current.pathname,
      startAddress: pageStartAddress,
      exchange: (code) => api.post<HandoffAnswer>('/auth/desktop-handoff/', { code }),
      storeKey: (key) => localStore.set(StorageKey.authToken, key),
      refreshUser: () => session.refreshUser(),
      fetchUser: async () => checkUser(await api.get('/users/me/')),
      takeSignInPending: () => takeDesktopSignInPending(),
      takeReturnPath: () => takeReturnPath(),
      track: (event, props) => productEvent(event, props),
      toast: (message, kind) => (kind === 'error' ? toast.error(message) : toast(message)),
      text: (key) => live.current.text(key),
      log: console,
    };
    const route = createDeepLinkRouter(deps);
    let alive = true;
    let unlisten: (() => void) | null = null;
    (async () => {
      const { invoke, listen } = await import('../lib/desktop/nativeBridge');
      try {
        const current = await invoke<unknown>('plugin:deep-link|get_current');
        if (Array.isArray(current)) for (const url of current) await route(url, 'cold');
      } catch {
        // no launch links to act on
      }
      if (!alive) return;
      const stop = await listen<unknown>(NEW_URL_EVENT, (e) => {
        const urls = Array.isArray(e.payload) ? e.payload : [];
        void (async () => {
          for (const url of urls) await route(url, 'live');
        })();
      });
      if (alive) unlisten = stop;
      else stop();
    })().catch(() => {});
    return () => {
      alive = false;
      unlisten?.();
    };
  }, [navigate, session]);
}
