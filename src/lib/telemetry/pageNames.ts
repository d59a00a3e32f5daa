// Names of pages in page-view events, and the surface they report under.
import { splitLanguagePath } from '../i18n/paths';

const EXACT: Record<string, string> = {
  '/': 'Landing Page',
  '/login': 'Login',
  '/register': 'Register',
  '/forgot-password': 'Forgot Password',
  '/check-email': 'Check Email',
  '/oauth-callback': 'OAuth Callback',
  '/onboarding': 'Onboarding',
  '/onboarding/first-game': 'Onboarding: First Game',
  '/studio': 'Game Studio',
  '/getting-started': 'Getting Started',
  '/help': 'Help Guide',
  '/games': 'Games Catalog',
  '/play': 'Play Home',
  '/play/tags': 'Play: All Tags',
  '/play/charts': 'Play: Charts',
  '/play/search': 'Play: Search',
  '/play/browse': 'Play: Browse',
  '/play/games-to-play-when-bored': 'Play: Occasion: Bored',
  '/play/chromebook-games': 'Play: Occasion: Chromebook',
  '/play/free-games-no-download': 'Play: Occasion: No Download',
  '/play/games-without-ads': 'Play: Occasion: No Ads',
  '/create': 'Create',
  '/home': 'Home',
  '/saved': 'Saved',
  '/library': 'Library',
  '/activity': 'Activity',
  '/numbers': 'Your Numbers',
  '/dashboard': 'Dashboard',
  '/my-games': 'My Games',
  '/my-games/all': 'All My Games',
  '/my-games/plans': 'My Plans',
  '/settings': 'Settings',
  '/settings/account': 'Settings: Account & Security',
  '/settings/preferences': 'Settings: Preferences',
  '/settings/devices': 'Settings: Devices & Apps',
  '/settings/notifications': 'Settings: Notifications',
  '/settings/privacy': 'Settings: Privacy & Safety',
  '/settings/uploads': 'Settings: My Uploads',
  '/settings/company': 'Settings: Company Members',
  '/settings/company/policies': 'Settings: Company Policies',
  '/settings/company/audit': 'Settings: Company Audit Log',
  '/explore': 'Explore',
  '/favorites': 'Favorites',
  '/following': 'Following',
  '/admin/godview': 'Admin: God View',
  '/admin/curation': 'Admin: Curation',
  '/admin/steam-publishing': 'Admin: Steam Publishing',
  '/admin/app-store-publishing': 'Admin: App Store Publishing',
};

const PREFIXES: Array<[RegExp, string]> = [
  [/^\/reset-password\//, 'Reset Password'],
  [/^\/verify-email\//, 'Verify Email'],
  [/^\/studio\/[^/]+\/settings(\/|$)/, 'Game Settings'],
  [/^\/studio\//, 'Game Studio'],
  [/^\/play\/category\/[^/]+/, 'Play: Category'],
  [/^\/play\/tag\/[^/]+/, 'Play: Tag'],
  [/^\/play\/section\/[^/]+/, 'Play: Section'],
  [/^\/play\/(?!category(\/|$)|tag(\/|$)|section(\/|$))[^/]+/, 'Play Game'],
  [/^\/game\/[^/]+\/play\/?$/, 'Play Game'],
  [/^\/plan\//, 'Plan Chat'],
  [/^\/company-invite\//, 'Company Invite'],
  [/^\/launch\//, 'Launch Page'],
  [/^\/invite\/link\//, 'Invite (Link)'],
  [/^\/invite\//, 'Invite'],
  [/^\/share\//, 'Share Redirect'],
  [/^\/game\//, 'Game Store'],
  [/^\/games\//, 'Game Detail'],
  [/^\/u\//, 'User Profile'],
];

export function pageName(pathname: string): string {
  const rest = splitLanguagePath(pathname).rest.replace(/(.)\/+$/, '$1');
  if (EXACT[rest]) return EXACT[rest];
  for (const [pattern, name] of PREFIXES) if (pattern.test(rest)) return name;
  return 'Other';
}

const STUDIO_PAGES = new Set(['Game Studio', 'Game Settings', 'Plan Chat']);
export const surfaceOf = (page: string | null) => (page && STUDIO_PAGES.has(page) ? 'studio' : 'desktop');

// Segments that are secrets (reset, verification and invite keys) never leave the page.
const SECRET_SEGMENTS: RegExp[] = [
  /^(\/reset-password)\/.+$/,
  /^(\/verify-email)\/.+$/,
  /^(\/invite\/link)\/.+$/,
  /^(\/invite)\/(?!link(\/|$)).+$/,
  /^(\/company-invite)\/.+$/,
];

export function maskPath(pathname: string): string {
  const { rest } = splitLanguagePath(pathname);
  const prefix = pathname.slice(0, pathname.length - rest.length);
  for (const pattern of SECRET_SEGMENTS) {
    if (pattern.test(rest)) return prefix + rest.replace(pattern, '$1/:token');
  }
  return pathname;
}
