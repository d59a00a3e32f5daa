// What the shell shows for an address: the active navigation item, whether the page is
// immersive (no tab bar) and the header title. Paths here carry no language prefix.
import { fnv1a32 } from '../lib/hash';

export type DeviceClass = 'phone' | 'tablet' | 'desktop';

export function deviceClass(width: number): DeviceClass {
  if (width < 768) return 'phone';
  if (width < 1024) return 'tablet';
  return 'desktop';
}

export type NavKey = 'home' | 'play' | 'library' | 'saved' | 'activity';

export interface NavItem {
  key: NavKey;
  path: string;
}

export const NAV_ITEMS: readonly NavItem[] = [
  { key: 'home', path: '/home' },
  { key: 'play', path: '/play' },
  { key: 'library', path: '/library' },
  { key: 'saved', path: '/saved' },
  { key: 'activity', path: '/activity' },
];

export const SUB_ITEMS = {
  saved: { query: 'tab', fallback: 'recent', values: ['recent', 'favorites', 'following'] },
  activity: { query: 'filter', fallback: 'all', values: ['all', 'ai', 'players', 'chats'] },
} as const;

/** The sub-item named by the address, or the default for an unknown value. */
export function subItemOf(item: keyof typeof SUB_ITEMS, value: string | null): string {
  const spec = SUB_ITEMS[item];
  return value !== null && (spec.values as readonly string[]).includes(value) ? value : spec.fallback;
}

const under = (path: string, base: string) => path === base || path.startsWith(`${base}/`);

export function activeNavItem(path: string): NavKey | null {
  if (path === '/' || path === '/home' || path === '/dashboard') return 'home';
  if (under(path, '/play') || path.startsWith('/game/')) return 'play';
  if (['/create', '/studio', '/my-games'].some((b) => under(path, b)) || path === '/getting-started' || path === '/library') {
    return 'library';
  }
  if (under(path, '/saved') || path === '/favorites' || path === '/following') return 'saved';
  if (under(path, '/activity')) return 'activity';
  return null;
}

export function youActive(path: string, username: string | null | undefined): boolean {
  if (under(path, '/settings') || path === '/numbers') return true;
  return !!username && path === `/u/${encodeURIComponent(username)}`;
}

/** Storefront listing pages under /play (not a game being played). */
const LISTING =
  /^\/play(\/(category|tag|section)\/[^/]+|\/(charts|tags|search|browse)|\/(games-to-play-when-bored|chromebook-games|free-games-no-download|games-without-ads))?\/?$/;

export function isStorefrontListing(path: string): boolean {
  return LISTING.test(path);
}

export function isImmersive(path: string): boolean {
  if (/^\/studio(\/[^/]+(\/canvas)?)?\/?$/.test(path)) return true;
  if (/^\/game\/[^/]+\/play\/?$/.test(path)) return true;
  if (/^\/play\/[^/]+\/?$/.test(path) && !isStorefrontListing(path)) return true;
  if (path === '/bare') return true;
  return ['/launch', '/plan', '/onboarding'].some((b) => under(path, b));
}

export type TitleKey =
  | 'title.play'
  | 'title.create'
  | 'title.library'
  | 'title.saved'
  | 'title.activity'
  | 'title.numbers'
  | 'title.settings'
  | 'title.gameSettings'
  | 'title.help'
  | 'title.explore';

export function headerTitleKey(path: string): TitleKey | null {
  if (under(path, '/play')) return 'title.play';
  if (path === '/create') return 'title.create';
  if (path === '/library') return 'title.library';
  if (activeNavItem(path) === 'saved') return 'title.saved';
  if (under(path, '/activity')) return 'title.activity';
  if (path === '/numbers') return 'title.numbers';
  if (under(path, '/settings')) return 'title.settings';
  if (/^\/studio\/[^/]+\/settings(\/|$)/.test(path)) return 'title.gameSettings';
  if (path === '/help') return 'title.help';
  if (path === '/explore') return 'title.explore';
  return null;
}

/** Paths that only make sense signed in: a spinner, never the bare page, while the shell loads. */
export function isSignedInOnly(path: string): boolean {
  if (['/home', '/create', '/library', '/saved', '/activity', '/numbers', '/admin/curation'].includes(path)) return true;
  if (under(path, '/settings')) return true;
  if (/^\/create\/[^/]+/.test(path)) return true;
  return /^\/studio\/[^/]+\/settings(\/|$)/.test(path);
}

/** The unread badge: "99+" above 99. */
export function badgeText(total: number): string {
  return total > 99 ? '99+' : String(total);
}

export function monogramLetter(name: string | null | undefined): string {
  const trimmed = (name ?? '').trim();
  return trimmed ? trimmed[0].toUpperCase() : '?';
}

export function monogramHue(id: string | number): number {
  return fnv1a32(String(id)) % 360;
}
