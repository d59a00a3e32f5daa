// The short description of a game for crawlers and link previews, and the small intent
// that carries a player's action (favourite, follow, chat, comments) across a sign-up.
import { sessionStore, StorageKey, type SafeStorage } from '../lib/storage';

export const DESCRIPTION_MAX = 160;

/** Plain text of a tagline or description: no tags, links as their text, no markdown marks. */
export function cleanText(text: string | null | undefined): string {
  if (!text) return '';
  return text
    .replace(/<[^>]*>/g, ' ')
    .replace(/!?\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/[#>*_`~]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
}

/** At most 160 characters; a longer text is cut at a late word boundary and ends in "…". */
export function shorten(text: string, max = DESCRIPTION_MAX): string {
  const chars = Array.from(text);
  if (chars.length <= max) return text;
  let cut = chars.slice(0, max - 1).join('');
  const space = cut.lastIndexOf(' ');
  if (space > max * 0.6) cut = cut.slice(0, space);
  cut = cut.replace(/[\s,;:.\-\u2013\u2014]+$/u, '');
  return `${cut}…`;
}

export interface DescribedGame {
  name?: string | null;
  tagline?: string | null;
  description?: string | null;
}

export function description(game: DescribedGame): string {
  const tagline = cleanText(game.tagline);
  if (tagline) return shorten(tagline);
  const text = cleanText(game.description);
  return text ? shorten(text) : '';
}

export function metaDescription(game: DescribedGame): string {
  const own = description(game);
  if (own) return own;
  const name = (game.name ?? '').trim();
  return name ? `Play ${name} on Korvel` : 'Play on Korvel';
}

export const PLAY_INTENT_ACTIONS = ['like', 'follow', 'chat', 'comments'] as const;
export type PlayIntentAction = (typeof PLAY_INTENT_ACTIONS)[number];
export const PLAY_INTENT_MAX_AGE_MS = 30 * 60 * 1000;

export function rememberPlayIntent(
  ref: string | null | undefined,
  action: PlayIntentAction,
  storage: SafeStorage = sessionStore,
  now = Date.now(),
): void {
  if (!ref) return;
  try {
    storage.setJson(StorageKey.playIntent, { ref, action, at: now });
  } catch {
    // an intent that cannot be kept is simply lost
  }
}

/** The action remembered for this game, taken once; an intent for another game stays. */
export function consumePlayIntent(
  ref: string | null | undefined,
  storage: SafeStorage = sessionStore,
  now = Date.now(),
): PlayIntentAction | null {
  if (!ref) return null;
  const held = storage.getJson<{ ref?: unknown; action?: unknown; at?: unknown }>(StorageKey.playIntent);
  if (!held || held.ref !== ref) return null;
  storage.remove(StorageKey.playIntent);
  const fresh = typeof held.at === 'number' && Number.isFinite(held.at) && now - held.at <= PLAY_INTENT_MAX_AGE_MS;
  return fresh && PLAY_INTENT_ACTIONS.includes(held.action as PlayIntentAction) ? (held.action as PlayIntentAction) : null;
}
