// The outside product-analytics service, reached only through its window global when
// the entry page loaded it (never in the desktop program). Everything handed to it is
// scrubbed of sign-in keys first; a failing service never breaks the page.
import { analyticsOff } from '../analyticsGate.js';
import { isDesktop } from '../desktop/desktopShell';
import { inAppMode } from '../inApp/inAppMode.js';
import { localStore, StorageKey, type SafeStorage } from '../storage';
import { scrubDeep } from './productEvents';

const STAGING_HOSTS = ((import.meta.env as Record<string, string | undefined>).VITE_KORVEL_STAGING_HOSTS ?? '')
  .split(',')
  .map((h) => h.trim())
  .filter(Boolean);

/**
 * The switch of every analytics but the first-party pipeline: the entry page's answer
 * when it gave one, else worked out the same way here.
 */
export function otherAnalyticsOff(win: Window, storage: SafeStorage = localStore, desktop = isDesktop()): boolean {
  const w = win as unknown as { __KORVEL_ANALYTICS_OFF?: unknown; __KORVEL_IN_APP?: unknown; ANALYTICS_DISABLED?: unknown };
  if (typeof w.__KORVEL_ANALYTICS_OFF === 'boolean') return w.__KORVEL_ANALYTICS_OFF;
  const inApp = typeof w.__KORVEL_IN_APP === 'boolean' ? w.__KORVEL_IN_APP : inAppMode(win.navigator?.userAgent ?? '', '').inApp;
  return analyticsOff({
    pathname: win.location?.pathname ?? '/',
    hostname: win.location?.hostname ?? '',
    inApp,
    desktop,
    stagingHosts: STAGING_HOSTS,
    windowFlag: w.ANALYTICS_DISABLED,
    storageFlag: storage.get(StorageKey.analyticsDisabled),
  });
}

interface OutsideService {
  track?(name: string, props?: unknown): void;
  register?(props: Record<string, unknown>): void;
  identify?(id: string): void;
  alias?(id: string): void;
  reset?(): void;
  get_property?(name: string): unknown;
  people?: { set?(props: Record<string, unknown>): void };
}

export const REGISTER_AGAIN_MS = 1500;

export function outsideService(win: Window | undefined = typeof window === 'undefined' ? undefined : window): OutsideService | null {
  const service = (win as { mixpanel?: unknown } | undefined)?.mixpanel;
  // While analytics are off the entry page leaves a silent stand-in here, so calling
  // whatever is present is always safe.
  return service && typeof service === 'object' ? (service as OutsideService) : null;
}

function quietly(fn: () => void): void {
  try {
    fn();
  } catch {
    // outside analytics never breaks the page
  }
}

export function trackOutside(name: string, props: Record<string, unknown>, win?: Window): void {
  const service = outsideService(win);
  if (service) quietly(() => service.track?.(name, scrubDeep(props)));
}

/** Keeps the service's device id where the API client sends it from. */
function rememberDeviceId(service: OutsideService, storage: SafeStorage): void {
  const id = service.get_property?.('$device_id');
  if (typeof id === 'string' && id !== '') storage.set(StorageKey.mpDeviceId, id);
}

/**
 * Page and campaign properties, registered at start and once more a moment later:
 * the service's loader may still be replacing its stub at start.
 */
export function registerOutsideProperties(
  props: () => Record<string, unknown>,
  win?: Window,
  storage: SafeStorage = localStore,
  later: (fn: () => void, ms: number) => unknown = (fn, ms) => setTimeout(fn, ms),
): void {
  const run = () => {
    const service = outsideService(win);
    if (!service) return;
    quietly(() => service.register?.(scrubDeep(props()) as Record<string, unknown>));
    quietly(() => rememberDeviceId(service, storage));
  };
  run();
  later(run, REGISTER_AGAIN_MS);
}

export interface OutsideUser {
  id: number | string;
  username?: string;
  email?: string;
  date_joined?: string;
  has_seen_welcome?: boolean;
}

export function identifyOutside(user: OutsideUser, win?: Window, storage: SafeStorage = localStore): void {
  const service = outsideService(win);
  if (!service) return;
  const id = String(user.id);
  quietly(() => service.identify?.(id));
  const props: Record<string, unknown> = { id };
  if (user.email) props.$email = user.email;
  if (user.username) props.username = user.username;
  if (user.date_joined) props.date_joined = user.date_joined;
  if (typeof user.has_seen_welcome === 'boolean') props.has_seen_welcome = user.has_seen_welcome;
  quietly(() => service.people?.set?.(props));
  quietly(() => rememberDeviceId(service, storage));
}

/** A brand-new account: the visitor's earlier events join the new user id. */
export function aliasOutside(userId: number | string, win?: Window): void {
  const service = outsideService(win);
  if (service) quietly(() => service.alias?.(String(userId)));
}

export function resetOutside(win?: Window): void {
  const service = outsideService(win);
  if (service) quietly(() => service.reset?.());
}

/**
 * The user the advertising pixel starts for. Only the opaque account id is handed
 * over: an e-mail address or name never goes to the advertiser.
 */
export function tellPixelUser(
  userId: number | string | null,
  win: Window | undefined = typeof window === 'undefined' ? undefined : window,
): void {
  if (!win) return;
  const w = win as { __korvelPixelUser?: unknown };
  if (userId === null) delete w.__korvelPixelUser;
  else w.__korvelPixelUser = { external_id: String(userId) };
}
