// Warms the next page of a road the user is sure to take: its page modules and its
// language files load while the current page still waits on something else. Pages
// reach it through lib/routePrefetch, which AppRoutes points here.
import { localStore, StorageKey } from '../lib/storage';
import { loadRouteNamespaces, startI18n } from '../lib/i18n';
import { preloadChunks } from './pages';
import { findRouteRecord, routeRecords } from './routeRecords';

export function warmRoute(pathname: string): void {
  const record = findRouteRecord(pathname, routeRecords(localStore.get(StorageKey.authToken) !== null));
  if (!record) return;
  void preloadChunks(record.chunks);
  void startI18n()
    .then((i18n) => loadRouteNamespaces(i18n, record.namespaces))
    .catch(() => undefined);
}
