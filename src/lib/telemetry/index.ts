// The page's one event pipeline: identity, gate, capture and page views.
import { REST_BASE } from '../config/buildSettings';
import { isFlagOn, isLocalDevHost } from '../analyticsGate.js';
import { localStore, StorageKey, type SafeStorage } from '../storage';
import { detectDevice } from './device';
import { EventPipeline, type EventRecord, type SendOutcome } from './pipeline';
import { maskPath, pageName, surfaceOf } from './pageNames';

export { pageName, maskPath, surfaceOf } from './pageNames';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const SESSION_GAP_MS = 30 * 60 * 1000;

const uuid = () =>
  typeof crypto !== 'undefined' && 'randomUUID' in crypto
    ? crypto.randomUUID()
    : '10000000-1000-4000-8000-100000000000'.replace(/[018]/g, (c) =>
        (Number(c) ^ (Math.random() * 16) >> (Number(c) / 4)).toString(16),
      );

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

export function pipelineOff(win: Window = window, storage: SafeStorage = localStore, restBase = REST_BASE): boolean {
  const w = win as unknown as { ANALYTICS_DISABLED?: unknown; __KORVEL_IN_APP?: unknown };
  if (isFlagOn(w.ANALYTICS_DISABLED) || isFlagOn(storage.get(StorageKey.analyticsDisabled))) return true;
  const inApp = typeof w.__KORVEL_IN_APP === 'boolean' ? w.__KORVEL_IN_APP : /(^|\s)KorvelApp\/\d/.test(win.navigator.userAgent);
  if (inApp) return true;
  if (!/^[a-z][a-z0-9+.-]*:\/\//i.test(restBase) && isLocalDevHost(win.location.hostname)) return true;
  return false;
}

interface Current {
  page: string;
  path: string;
  surface: string;
}

let pipeline: EventPipeline | null = null;
let current: Current | null = null;
let authorization: () => string | null = () => null;
let previousUrl: string | null = null;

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
  if (pipeline || pipelineOff(win)) return false;
  const context = {
    app_version: `0.1.0+${import.meta.env.VITE_KORVEL_BUILD_HASH ?? 'dev'}`,
    build_sha: import.meta.env.VITE_KORVEL_BUILD_SHA ?? 'dev',
    source: { landing_page: maskPath(win.location.pathname), referrer_domain: referrerDomain(win.document.referrer) },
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
  const drain = () => pipeline?.drain();
  win.document.addEventListener('visibilitychange', () => {
    if (win.document.visibilityState === 'hidden') drain();
  });
  win.addEventListener('pagehide', drain);
  return true;
}

function referrerDomain(referrer: string): string | undefined {
  try {
    return referrer ? new URL(referrer).hostname : undefined;
  } catch {
    return undefined;
  }
}

export function capture(type: string, props: Record<string, unknown> = {}): void {
  if (!pipeline) return;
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
}

/** Product-analytics events; outside services are only called when they exist. */
export function productEvent(name: string, props: Record<string, unknown> = {}): void {
  const outside = (window as { mixpanel?: { track?: (n: string, p: unknown) => void } }).mixpanel;
  try {
    outside?.track?.(name, props);
  } catch {
    // outside analytics never breaks the page
  }
}

export function pageViewed(page: string, pathname: string, extra: Record<string, unknown> = {}): void {
  if (pathname.startsWith('/_/')) return;
  const path = maskPath(pathname);
  current = { page, path, surface: surfaceOf(page) };
  const referrer = previousUrl ?? (document.referrer ? maskPath(safePath(document.referrer)) : undefined);
  previousUrl = window.location.origin + path;
  capture('web.page.viewed@1', { page, path, title: document.title, referrer, ...extra });
}

function safePath(url: string): string {
  try {
    const u = new URL(url);
    return u.origin + maskPath(u.pathname);
  } catch {
    return '';
  }
}

export function pageLeft(): void {
  current = null;
}

export function flushTelemetry(): Promise<void> {
  return pipeline?.flush() ?? Promise.resolve();
}

export { pageName as pageNameOf };
