// Start of the application, before the first render: DOM patches for page
// translators, stale-deployment reloads, telemetry, native hooks and the boot preload.
import { appSession } from '../auth/appSession';
import { apiPath, seg } from '../lib/api/apiPath';
import { api } from '../lib/api/client';
import { prefetchStudioGame, studioGameOfPath } from '../studio/core/gamePrefetch';
import { readVanityBoot, startVanityAuthBridge } from '../auth/vanityBridge';
import { installHeadReconciliation, startI18n, loadRouteNamespaces } from '../lib/i18n';
import { splitLanguagePath } from '../lib/i18n/paths';
import { isDesktop } from '../lib/desktop/desktopShell';
import { noteStartAddress, takeLaunchPage } from '../lib/desktop/launchPage';
import { invoke } from '../lib/desktop/nativeBridge';
import { installMediaFallback } from '../lib/desktop/mediaFallback';
import { subscribeNativeLog } from '../lib/desktop/nativeLog';
import { IN_APP_HOST } from '../lib/inApp/inAppHost';
import { localStore, StorageKey } from '../lib/storage';
import { startTelemetry } from '../lib/telemetry';
import { installGlobalListeners, startErrorReporting } from '../lib/errorReporting';
import { runDeferred } from './deferred';
import { forceReload, forcedReloadAllowed } from '../lib/chunkReload';
import { liftInitialLoader } from './initialLoader';
import { preloadChunks } from './pages';
import { markPrerender } from '../lib/prerenderReadiness';
import { findRouteRecord, routeRecords } from './routeRecords';

export const BOOT_PRELOAD_LIMIT_MS = 6000;

/** Page translators move nodes; a node whose parent is not the receiver is left alone. */
export function patchDomForTranslators(proto: Node = Node.prototype): void {
  const removeChild = proto.removeChild;
  const insertBefore = proto.insertBefore;
  proto.removeChild = function <T extends Node>(this: Node, child: T): T {
    if (child.parentNode !== this) return child;
    return removeChild.call(this, child) as T;
  };
  proto.insertBefore = function <T extends Node>(this: Node, node: T, ref: Node | null): T {
    if (ref && ref.parentNode !== this) return node;
    return insertBefore.call(this, node, ref) as T;
  };
}

function dropCacheBuster(): void {
  const url = new URL(window.location.href);
  if (!url.searchParams.has('__cb')) return;
  url.searchParams.delete('__cb');
  window.history.replaceState(window.history.state, '', url.pathname + url.search + url.hash);
}

/** The game host must never be served by a worker or cache left from an earlier site. */
export async function clearHostWorkers(nav: Navigator = navigator, store: CacheStorage | undefined = globalThis.caches): Promise<void> {
  try {
    const registrations = (await nav.serviceWorker?.getRegistrations?.()) ?? [];
    await Promise.all(
      registrations
        .filter((r) => {
          const script = r.active?.scriptURL ?? r.waiting?.scriptURL ?? r.installing?.scriptURL ?? '';
          try {
            return new URL(script, window.location.href).pathname === '/sw.js';
          } catch {
            return false;
          }
        })
        .map((r) => r.unregister()),
    );
    const names = (await store?.keys()) ?? [];
    await Promise.all(names.filter((n) => n.startsWith('workbox-precache')).map((n) => store!.delete(n)));
  } catch (error) {
    console.warn('[boot] could not clear old workers:', error);
  }
}

/** On the desktop, a launch link's page becomes the address before the route is read. */
async function startAtLaunchPage(): Promise<void> {
  if (!isDesktop()) return;
  const path = await takeLaunchPage({
    pathname: window.location.pathname,
    current: () => invoke('plugin:deep-link|get_current'),
  });
  if (path !== null) window.history.replaceState(window.history.state, '', path);
}

async function bootPreload(): Promise<void> {
  const signedIn = localStore.get(StorageKey.authToken) !== null;
  // The kit gallery of test bundles has no session.
  const kitPage = import.meta.env.VITE_KORVEL_KIT_PAGE === '1' && /^(\/[a-z]{2}(-[A-Z]{2})?)?\/_kit\/?$/.test(window.location.pathname);
  // On a game's own address the key comes from the site's auth bridge, so the user
  // check waits for it (at most the bridge's own short wait).
  const bridged = readVanityBoot() ? startVanityAuthBridge() : Promise.resolve();
  if (!kitPage) void bridged.then(() => appSession().start());
  await startAtLaunchPage();
  // The user check, the page module and the language files load side by side.
  const record = findRouteRecord(window.location.pathname, routeRecords(signedIn));
  const namespaces = ['auth', ...(record?.namespaces ?? [])];
  const studioGame = signedIn && !readVanityBoot() ? studioGameOfPath(splitLanguagePath(window.location.pathname).rest) : null;
  if (studioGame !== null) prefetchStudioGame(studioGame, () => api.get(apiPath`/games/${seg.id(studioGame)}/`));
  const chunks = preloadChunks(record?.chunks ?? []);
  // Which of the boot's loads ends last, for the launch timeline.
  chunks.then(() => performance.mark('korvel:page-code-ready')).catch(() => {});
  const work = (async () => {
    const i18n = await startI18n({ namespaces });
    const { language } = splitLanguagePath(window.location.pathname);
    await Promise.all([
      loadRouteNamespaces(i18n, namespaces).then(() => performance.mark('korvel:page-texts-ready')),
      i18n.language !== language ? i18n.changeLanguage(language) : null,
      chunks,
      bridged,
    ]);
  })();
  performance.mark('korvel:page-asked');
  const outcome = await Promise.race([
    work.then(
      () => 'korvel:boot-ready',
      () => 'korvel:boot-ready',
    ),
    new Promise<string>((resolve) => setTimeout(() => resolve('korvel:boot-timeout'), BOOT_PRELOAD_LIMIT_MS)),
  ]);
  performance.mark(outcome);
}

export async function boot(): Promise<void> {
  const prerender = new URLSearchParams(window.location.search).has('__prerender');
  patchDomForTranslators();
  window.addEventListener('vite:preloadError', (event) => {
    if (forcedReloadAllowed()) {
      event.preventDefault();
      forceReload();
    }
  });
  dropCacheBuster();
  noteStartAddress(window.location);
  installHeadReconciliation();
  if (prerender) markPrerender();
  if (IN_APP_HOST) void clearHostWorkers();
  else if (!prerender) startTelemetry();
  if (!prerender) {
    installGlobalListeners();
    runDeferred(startErrorReporting, 5000, { whenHidden: true });
  }
  void subscribeNativeLog();
  installMediaFallback();
  const cancel = (e: Event) => e.preventDefault();
  window.addEventListener('dragover', cancel);
  window.addEventListener('drop', cancel);
  if (!prerender) liftInitialLoader();
  await bootPreload();
}
