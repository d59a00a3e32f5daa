// The page's one event pipeline: identity, gate, capture, page views, the semantic
// tracker and heartbeats.
import { REST_BASE } from '../config/buildSettings';
import { hostIn, isFlagOn, isLocalDevHost } from '../analyticsGate.js';
import { localStore, StorageKey, type SafeStorage } from '../storage';
import { isDesktop } from '../desktop/desktopShell';
import { campaignKeys, captureAttribution, reduceReferrer, sourceContext, storedAttribution } from './attribution';
import { detectDevice } from './device';
import { Heartbeat } from './heartbeat';
import { EventPipeline, type EventRecord, type SendOutcome } from './pipeline';
import {
  identifyOutside,
  registerOutsideProperties,
  resetOutside,
  tellPixelUser,
  trackOutside,
  type OutsideUser,
} from './outsideAnalytics';
import { mapProductEvent } from './productEvents';
import { maskPath, pageName, surfaceOf } from './pageNames';
import { SemanticTracker } from './semantic';

export { pageName, maskPath, surfaceOf } from './pageNames';
export { storedAttribution, captureAttribution } from './attribution';
export type { StoredAttribution, Touch } from './attribution';
export { startFunnel, funnelStep, funnelId } from './funnel';
export { mapProductEvent } from './productEvents';
export { aliasOutside as aliasNewUser } from './outsideAnalytics';

const env = import.meta.env as Record<string, string | undefined>;
const hostList = (text: string | undefined) =>
  (text ?? '')
    .split(',')
    .map((h) => h.trim())
    .filter(Boolean);
const STAGING_HOSTS = hostList(env.VITE_KORVEL_STAGING_HOSTS);
const SITE_DOMAINS = hostList(env.VITE_KORVEL_SITE_DOMAINS);
/** How long after a page view its title may still be corrected. */
export const TITLE_SETTLE_MS = 500;

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const SESSION_GAP_MS = 30 * 60 * 1000;

const uuid = () =>
  typeof crypto !== 'undefined' && 'randomUUID' in crypto
    ? crypto.randomUUID()
    : '10000000-1000-4000-8000-100000000000'.replace(/[018]/g, (c) => (Number(c) ^ ((Math.random() * 16) >> (Number(c) / 4))).toString(16));

export function anonymousId(storage: SafeStorage = localStore): string {
  const stored = storage.get(StorageKey.anonymousId);
  if (stored && UUID.test(stored)) return stored;
  const older = storage.get(StorageKey.anonId);
  const id = older && UUID.test(older) ? older : uuid();
  storage.set(StorageKey.anonymousId, id);
  return id;
}

/** The session id, kept while events are less than 30 minutes apart. */
export function sessionId(now: number, storage: SafeStorage = localStore): string {
  const held = storage.getJson<{ id?: unknown; at?: unknown }>(StorageKey.firstPartySession);
  const fresh = held && typeof held.id === 'string' && typeof held.at === 'number' && now - held.at >= 0 && now - held.at < SESSION_GAP_MS;
  const id = fresh ? (held.id as string) : uuid();
  storage.setJson(StorageKey.firstPartySession, { id, at: now });
  return id;
}

export function pipelineOff(
  win: Window = window,
  storage: SafeStorage = localStore,
  restBase = REST_BASE,
  hosts: { staging: readonly string[]; maker: readonly string[] } = { staging: STAGING_HOSTS, maker: SITE_DOMAINS },
): boolean {
  const w = win as unknown as { ANALYTICS_DISABLED?: unknown; __KORVEL_IN_APP?: unknown };
  if (isFlagOn(w.ANALYTICS_DISABLED) || isFlagOn(storage.get(StorageKey.analyticsDisabled))) return true;
  const inApp = typeof w.__KORVEL_IN_APP === 'boolean' ? w.__KORVEL_IN_APP : /(^|\s)KorvelApp\/\d/.test(win.navigator.userAgent);
  if (inApp) return true;
  let baseHost: string | null = null;
  try {
    baseHost = /^[a-z][a-z0-9+.-]*:\/\//i.test(restBase) ? new URL(restBase).hostname : null;
  } catch {
    baseHost = null;
  }
  if (baseHost === null) return isLocalDevHost(win.location.hostname);
  // A staging page talking to the live collector would mix test clicks into real numbers.
  return hostIn(win.location.hostname, hosts.staging) && hostIn(baseHost, hosts.maker);
}

interface Current {
  page: string;
  path: string;
  surface: string;
}

let pipeline: EventPipeline | null = null;
let semantic: SemanticTracker | null = null;
let heartbeat: Heartbeat | null = null;
let current: Current | null = null;
let authorization: () => string | null = () => null;
let previousUrl: string | null = null;
let signedInUser: number | string | null = null;

export function setTelemetryAuthorization(fn: () => string | null): void {
  authorization = fn;
}

async function post(body: string): Promise<SendOutcome> {
  const headers: Record<string, string> = { 'Content-Type': 'text/plain;charset=UTF-8' };
  const auth = authorization();
  if (auth) headers.Authorization = auth;
  try {
    const response = await fetch(`${REST_BASE}/e`, { method: 'POST', body, headers, credentials: 'include' });
    let answer: unknown;
    try {
      answer = await response.json();
    } catch {
      answer = undefined;
    }
    return { status: response.status, body: answer };
  } catch {
    return { networkError: true };
  }
}

function sendFinal(body: string): void {
  const url = `${REST_BASE}/e`;
  const auth = authorization();
  const keepalive = () =>
    fetch(url, {
      method: 'POST',
      body,
      keepalive: true,
      credentials: 'include',
      headers: { 'Content-Type': 'text/plain;charset=UTF-8', ...(auth ? { Authorization: auth } : {}) },
    });
  const beacon = () => navigator.sendBeacon?.(url, new Blob([body], { type: 'text/plain;charset=UTF-8' })) === true;
  if (auth) {
    try {
      keepalive().catch(() => beacon());
    } catch {
      beacon();
    }
  } else if (!beacon()) {
    void keepalive().catch(() => {});
  }
}

export function startTelemetry(win: Window = window): boolean {
  if (pipeline) return false;
  captureAttribution();
  registerOutsideProperties(() => ({
    page: pageName(win.location.pathname),
    landing_page: maskPath(win.location.pathname),
    ...campaignKeys(win.location.search),
  }));
  if (pipelineOff(win)) return false;
  const context = {
    app_version: `0.1.0+${import.meta.env.VITE_KORVEL_BUILD_HASH ?? 'dev'}`,
    build_sha: import.meta.env.VITE_KORVEL_BUILD_SHA ?? 'dev',
    source: sourceContext(win.location.href, win.document.referrer, storedAttribution()),
    ...((win.navigator as { webdriver?: boolean }).webdriver ? { webdriver: true } : {}),
  };
  pipeline = new EventPipeline({
    send: post,
    sendFinal,
    batchBody: (events) => {
      const device_id = localStore.get(StorageKey.playGuestDevice);
      return {
        sent_at: new Date().toISOString(),
        anonymous_id: anonymousId(),
        ...context,
        device: detectDevice(win),
        ...(device_id ? { device_id } : {}),
        events,
      };
    },
    onAnswer: (body) => {
      const id = (body as { anonymous_id?: unknown } | undefined)?.anonymous_id;
      if (typeof id === 'string' && UUID.test(id)) localStore.set(StorageKey.anonymousId, id);
    },
  });
  pipeline.start();
  semantic = new SemanticTracker({ win, capture });
  semantic.install();
  heartbeat = new Heartbeat({ win, current: () => current, capture });
  heartbeat.start();
  // The screen is left first so its ui.page.left@1 travels in the final delivery.
  win.document.addEventListener('visibilitychange', () => {
    if (win.document.visibilityState !== 'hidden') return;
    semantic?.screenLeft('hidden');
    pipeline?.drain();
  });
  win.addEventListener('pagehide', () => {
    semantic?.screenLeft('closed');
    pipeline?.drain();
  });
  return true;
}

/** Records an event for the current page; gives its id, or null while the pipeline is off. */
export function capture(type: string, props: Record<string, unknown> = {}): string | null {
  if (!pipeline) return null;
  const now = Date.now();
  const record: EventRecord = {
    type,
    event_id: uuid(),
    occurred_at: new Date(now).toISOString(),
    session_id: sessionId(now),
    surface: current?.surface ?? 'desktop',
    props,
  };
  pipeline.enqueue(record);
  return record.event_id;
}

/**
 * Product-analytics events: those with a first-party schema are captured under it; all
 * go to the outside service when it is present, scrubbed of sign-in keys.
 */
export function productEvent(name: string, props: Record<string, unknown> = {}): void {
  const mapped = mapProductEvent(name, props);
  if (mapped?.schema === 'studio.editor.used@1' && !('is_desktop' in mapped.props)) mapped.props.is_desktop = isDesktop();
  if (mapped) capture(mapped.schema, mapped.props);
  trackOutside(name, props);
}

/** What the session tells telemetry: who signed in, and that they signed out. */
export const telemetrySessionHooks = {
  identify: (user: OutsideUser) => {
    signedInUser = user.id;
    identifyOutside(user);
  },
  signedOut: () => {
    signedInUser = null;
    productEvent('Logout');
    resetOutside();
  },
};

export function pageViewed(page: string, pathname: string, extra: Record<string, unknown> = {}): void {
  if (pathname.startsWith('/_/')) return;
  tellPixelUser(signedInUser);
  // The screen being left reports under its own page's surface.
  semantic?.screenLeft('navigated');
  const path = maskPath(pathname);
  current = { page, path, surface: surfaceOf(page) };
  const referrer = previousUrl ?? reduceReferrer(document.referrer);
  previousUrl = window.location.origin + path;
  const viewId = capture('web.page.viewed@1', { page, path, title: document.title, referrer, ...extra });
  semantic?.screenShown(page);
  const screenId = semantic?.screenEventId ?? null;
  // A lazily loaded page sets its title and headline texts a moment after the view.
  setTimeout(() => {
    if (!pipeline || current?.path !== path) return;
    if (viewId) pipeline.amend(viewId, { title: document.title });
    if (screenId && semantic?.screenEventId === screenId) pipeline.amend(screenId, semantic.screenDetails(page));
  }, TITLE_SETTLE_MS);
}

export function pageLeft(): void {
  semantic?.clear('navigated');
  current = null;
}

export function flushTelemetry(): Promise<void> {
  return pipeline?.flush() ?? Promise.resolve();
}

export { pageName as pageNameOf };

const GAME_PAGES = new Set(['Play Game', 'Game Store', 'Game Detail']);
const HQ_PATH = /^(\/[a-z]{2}(-[A-Za-z]{2})?)?\/hq(\/|$)/;

export interface LocationView {
  page: string;
  extra?: Record<string, unknown>;
}

/**
 * What a change of address reports: nothing for staff pages, the storefront overlay
 * when `game` opens over another page, else the page under its name.
 */
export function viewForLocation(pathname: string, search: string, vanity = isVanityDomain()): LocationView | null {
  if (HQ_PATH.test(pathname)) return null;
  const page = vanity ? 'Play Game' : pageName(pathname);
  const game = new URLSearchParams(search).get('game');
  if (game && !GAME_PAGES.has(page)) return { page: 'Game Overlay', extra: { game_slug: game, underlying_page: page } };
  return { page };
}

function isVanityDomain(): boolean {
  return typeof document !== 'undefined' && document.documentElement.hasAttribute('data-vanity-boot');
}

/** Keeps track of the last address reported, so only real changes send a view. */
export function createLocationTracker(send: (view: LocationView, pathname: string) => void = (v, p) => pageViewed(v.page, p, v.extra)) {
  let last: string | null = null;
  return (pathname: string, search: string) => {
    const params = new URLSearchParams(search);
    const game = params.get('game');
    params.delete('game');
    const view = viewForLocation(pathname, search);
    const key = pathname + (params.toString() ? `?${params}` : '') + (view?.page === 'Game Overlay' ? `#game=${game}` : '');
    if (key === last) return;
    last = key;
    if (!view) pageLeft();
    else send(view, pathname);
  };
}
