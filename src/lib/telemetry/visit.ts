// How a visitor arrived: the visit's landing (once per session) and the surface a game
// was entered from, which the play session reads (and consumes) when it starts.
import { hostIn, isLocalDevHost } from '../analyticsGate.js';
import { splitLanguagePath } from '../i18n/paths';
import { sessionStore, StorageKey, type SafeStorage } from '../storage';
import { maskPath } from './pageNames';

const VISIT_KEYS = ['utm_source', 'utm_medium', 'utm_campaign', 'src'] as const;

export interface Visit {
  referrer?: string;
  landing_path: string;
  utm_source?: string;
  utm_medium?: string;
  utm_campaign?: string;
  src?: string;
}

/** The referrer when it is another site's (not this host, the maker's sites or a local host). */
export function externalReferrer(referrer: string, ownHost: string, makerHosts: readonly string[]): string | undefined {
  if (!referrer) return undefined;
  try {
    const host = new URL(referrer).hostname;
    if (!host || host === ownHost || isLocalDevHost(host) || hostIn(host, makerHosts)) return undefined;
  } catch {
    return undefined;
  }
  return referrer.slice(0, 500);
}

/** Records the visit once per session; gives the visit held for this session. */
export function recordVisit(
  env: { href: string; referrer: string; makerHosts?: readonly string[] },
  session: SafeStorage = sessionStore,
): Visit | null {
  const held = session.getJson<Visit>(StorageKey.visit);
  if (held) return held;
  let url: URL;
  try {
    url = new URL(env.href);
  } catch {
    return null;
  }
  const visit: Visit = { landing_path: maskPath(url.pathname).slice(0, 500) };
  const referrer = externalReferrer(env.referrer, url.hostname, env.makerHosts ?? []);
  if (referrer) visit.referrer = referrer;
  for (const key of VISIT_KEYS) {
    const value = url.searchParams.get(key);
    if (value && value !== 'undefined') visit[key] = value.slice(0, 40);
  }
  session.setJson(StorageKey.visit, visit);
  return visit;
}

const LISTINGS = /^\/play\/(category|tag|section|charts|tags|search|browse)(\/|$)/;

/** A play page: /play/{id} (not a storefront listing), /game/{slug}/play or /launch/{id}. */
export function isPlayPath(path: string): boolean {
  if (/^\/game\/[^/]+\/play\/?$/.test(path) || /^\/launch\/[^/]+\/?$/.test(path)) return true;
  return /^\/play\/[^/]+\/?$/.test(path) && !LISTINGS.test(path);
}

/** The surface a page stands for when a card on it is clicked. */
export function derivedSurface(pathname: string): string {
  const path = splitLanguagePath(pathname).rest || '/';
  const rules: [RegExp, string][] = [
    [/^\/(home|dashboard)?\/?$/, 'home'],
    [/^\/play\/search(\/|$)/, 'search'],
    [/^\/play\/(category|tag)\//, 'category'],
    [/^\/play\/charts(\/|$)/, 'charts'],
    [/^\/play\/browse(\/|$)/, 'browse'],
    [/^\/play\/?$/, 'play'],
    [/^\/game\/[^/]+\/?$/, 'storefront'],
    [/^\/u\//, 'profile'],
    [/^\/saved(\/|$)/, 'saved'],
    [/^\/create(\/|$)/, 'create'],
    [/^\/studio\/[^/]+\/share/, 'studio_share'],
    [/^\/activity(\/|$)/, 'activity'],
    [/^\/numbers(\/|$)/, 'numbers'],
  ];
  for (const [pattern, surface] of rules) if (pattern.test(path)) return surface;
  return 'other';
}

interface EntryRecord {
  surface: string;
  at: number;
  path: string;
  derived: boolean;
  game?: string;
}

/** Records the surface a game is entered from, chosen by the page itself. */
export function recordEntrySurface(surface: string, game?: string, session: SafeStorage = sessionStore, now = Date.now()): void {
  const record: EntryRecord = { surface, at: now, path: window.location.pathname, derived: false, game };
  session.setJson(StorageKey.entrySurface, record);
}

/**
 * On a plain click (left button, no modifier, same tab) of a same-origin link to a play
 * page: records the nearest `data-entry-surface`, else the surface of the current page,
 * unless the page already recorded one explicitly.
 */
export function entryClick(event: MouseEvent, win: Window = window, session: SafeStorage = sessionStore): void {
  if (event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
  const anchor = (event.target as Element | null)?.closest?.('a[href]') as HTMLAnchorElement | null;
  if (!anchor || (anchor.target && anchor.target !== '_self')) return;
  let url: URL;
  try {
    url = new URL(anchor.href, win.location.href);
  } catch {
    return;
  }
  if (url.origin !== win.location.origin) return;
  const target = splitLanguagePath(url.pathname).rest;
  if (!isPlayPath(target)) return;
  const here = win.location.pathname;
  const held = session.getJson<EntryRecord>(StorageKey.entrySurface);
  if (held && !held.derived && held.path === here) return;
  const marked = anchor.closest('[data-entry-surface]')?.getAttribute('data-entry-surface');
  const record: EntryRecord = {
    surface: marked || derivedSurface(here),
    at: Date.now(),
    path: here,
    derived: !marked,
    game: target.split('/')[2],
  };
  session.setJson(StorageKey.entrySurface, record);
}

/** Records the visit and listens for clicks into games; returns the stop function. */
export function startVisitTracking(win: Window = window): () => void {
  recordVisit({ href: win.location.href, referrer: win.document.referrer });
  const onClick = (event: MouseEvent) => entryClick(event, win);
  win.document.addEventListener('click', onClick, true);
  return () => win.document.removeEventListener('click', onClick, true);
}
