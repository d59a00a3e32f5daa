// Origins fixed when the bundle is built (Vite env: VITE_KORVEL_*). The defaults are
// reserved example hosts so a bundle built without settings never talks to a real host.
const env = import.meta.env as Record<string, string | undefined>;

function origin(value: string | undefined, fallback: string): string {
  const text = (value ?? '').trim() || fallback;
  try {
    return new URL(text).origin;
  } catch {
    return new URL(fallback).origin;
  }
}

/** Origin of the API server; its REST base is this origin followed by "/api". */
export const API_ORIGIN = origin(env.VITE_KORVEL_API_ORIGIN, 'https://api.korvel.example');
/** Second API origin used to start the Discord sign-in. */
export const DISCORD_API_ORIGIN = origin(env.VITE_KORVEL_DISCORD_API_ORIGIN, API_ORIGIN);
/** The public web site's origin (absolute site links inside the desktop program). */
export const SITE_ORIGIN = origin(env.VITE_KORVEL_SITE_ORIGIN, 'https://korvel.example');
/** Base URL of every REST call. */
export const REST_BASE = `${API_ORIGIN}/api`;
/** The mobile apps' store pages. */
export const APP_STORE_URL = (env.VITE_KORVEL_APP_STORE_URL ?? '').trim() || 'https://apps.apple.com/app/korvel';
export const GOOGLE_PLAY_URL =
  (env.VITE_KORVEL_GOOGLE_PLAY_URL ?? '').trim() || 'https://play.google.com/store/apps/details?id=ai.korvel.app';

const hosts = (value: string | undefined): string[] =>
  (value ?? '')
    .split(',')
    .map((h) => h.trim().toLowerCase())
    .filter(Boolean);

/** Origin of the play host that serves built games. */
export const PLAY_ORIGIN = origin(env.VITE_KORVEL_PLAY_ORIGIN, 'https://play.korvel.example');
/** The content domain under which play hosts live (the play origin's host without its first label). */
export const PLAY_CONTENT_DOMAIN = new URL(PLAY_ORIGIN).hostname.split('.').slice(1).join('.') || new URL(PLAY_ORIGIN).hostname;
/** The engine servers that run games not exported as a static page. */
export const ENGINE_ORIGIN = origin(env.VITE_KORVEL_ENGINE_ORIGIN, 'https://engine.korvel.example');
export const ENGINE_V2_ORIGIN = origin(env.VITE_KORVEL_ENGINE_V2_ORIGIN, 'https://engine2.korvel.example');
/** The site's own domains (a game's own address is a subdomain of one of them). */
export const SITE_DOMAINS: readonly string[] = hosts(env.VITE_KORVEL_SITE_DOMAINS);

const isLoopbackHttp = (o: string): boolean => {
  const u = new URL(o);
  return u.protocol === 'http:' && ['127.0.0.1', 'localhost', '[::1]'].includes(u.hostname);
};
/**
 * Development and test builds (an API on loopback) may frame games served over plain
 * http from loopback; every other build frames https sources only.
 */
export const LOOPBACK_GAMES_ALLOWED = Boolean(import.meta.env.DEV) || isLoopbackHttp(API_ORIGIN);

/** Invite link of the community chat, offered in the "You" menu. */
export const COMMUNITY_INVITE_URL = (() => {
  const raw = (env.VITE_KORVEL_COMMUNITY_INVITE_URL ?? '').trim();
  return /^https:\/\//i.test(raw) ? raw : 'https://community.korvel.example/invite';
})();
/** "production", "staging" or "development": what this bundle was built for. */
export const BUILD_ENVIRONMENT: 'production' | 'staging' | 'development' = (() => {
  const raw = (env.VITE_KORVEL_ENVIRONMENT ?? '').trim();
  if (raw === 'production' || raw === 'staging' || raw === 'development') return raw;
  return import.meta.env.DEV ? 'development' : 'production';
})();
/** The commit the bundle was built from (error reports name their release by it). */
export const BUILD_COMMIT = (env.VITE_KORVEL_COMMIT ?? '').trim() || 'unknown';
