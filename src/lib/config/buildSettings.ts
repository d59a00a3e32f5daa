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
