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
export const GOOGLE_PLAY_URL = (env.VITE_KORVEL_GOOGLE_PLAY_URL ?? '').trim() || 'https://play.google.com/store/apps/details?id=ai.korvel.app';
