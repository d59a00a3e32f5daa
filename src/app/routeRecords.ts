// The route records shared by the boot preload and the navigation prefetch: each path
// pattern with the language namespaces and page modules it needs.
import { splitLanguagePath } from '../lib/i18n/paths';

export interface RouteRecord {
  pattern: string;
  namespaces: readonly string[];
  /** Page modules to preload, by name in the page table. */
  chunks: readonly string[];
}

const SHELL = 'SignedInShell';
const r = (patterns: string[], namespaces: string[], chunks: string[]): RouteRecord[] =>
  patterns.map((pattern) => ({ pattern, namespaces, chunks }));

const OCCASIONS = ['games-to-play-when-bored', 'chromebook-games', 'free-games-no-download', 'games-without-ads'];

export function routeRecords(signedInKey: boolean): RouteRecord[] {
  const shellIfKey = signedInKey ? [SHELL] : [];
  const records = [
    ...r(['/login', '/register'], [], ['LoginPage', 'RegisterPage']),
    ...r(['/verify-email/:key'], [], ['VerifyEmailPage']),
    ...r(['/check-email'], [], ['CheckEmailPage']),
    ...r(['/onboarding'], ['onboarding'], ['OnboardingPage']),
    ...r(['/onboarding/first-game'], ['onboarding', 'workshop', 'planChat', 'studio', 'explore'], ['GuidedCreationPage']),
    ...r(['/help'], ['marketing'], [...shellIfKey, 'HelpPage']),
    ...r(['/game/:slug'], ['game', 'revamp', 'releases', 'comments'], [...shellIfKey, 'GameStorePage']),
    ...r(['/play/:gameId', '/game/:slug/play'], ['play', 'gameChat', 'game', 'social'], ['PlayPage']),
    ...r(['/launch/:gameId'], ['play', 'gameChat', 'game', 'social'], ['LaunchPage']),
    ...r(['/bare'], ['play', 'gameChat', 'game', 'social'], ['BarePage']),
    ...r(['/app-host/:gameId'], ['play'], ['AppHostPage']),
    ...r(['/studio/:gameId/settings/:tab?'], ['game', 'studio', 'publishing', 'settings', 'kit'], ['GameSettingsLayout']),
    ...r(['/studio/:gameId?', '/studio/:gameId/media', '/studio/:gameId/canvas'], ['studio', 'kit', 'game'], ['StudioPage']),
    ...r(['/plan/:planId/:view?'], ['planChat'], ['PlanChatPage']),
    ...r(['/u/:username'], ['explore', 'saved', 'kit', 'milestones', 'revamp', 'marketplace', 'game'], [...shellIfKey, 'ProfilePage']),
    ...r(['/explore'], ['explore', 'studio'], [...shellIfKey, 'ExplorePage']),
    ...r(
      ['/home', '/dashboard'],
      ['home', 'workshop', 'kit', 'milestones', 'studio', 'marketing', 'revamp', 'game', 'explore', 'planChat', 'shell'],
      [SHELL, 'HomePage'],
    ),
    ...r(['/saved'], ['saved', 'kit', 'revamp', 'marketplace', 'game', 'shell'], [SHELL, 'SavedPage']),
    ...r(['/library'], ['company', 'workshop', 'kit', 'game', 'shell', 'saved'], [SHELL, 'LibraryPage']),
    ...r(['/activity'], ['activity', 'kit', 'gameChat', 'milestones', 'shell'], [SHELL, 'ActivityPage']),
    ...r(['/my-games/all'], ['saved', 'kit'], ['AllGamesPage']),
    ...r(['/games/:gameId'], ['saved', 'kit'], ['GameDetailPage']),
    ...r(['/numbers'], ['numbers', 'kit', 'milestones', 'shell'], [SHELL, 'NumbersPage']),
    ...(signedInKey
      ? r(
          ['/my-games', '/my-games/plans', '/create'],
          ['workshop', 'kit', 'milestones', 'studio', 'marketing', 'explore', 'game', 'planChat', 'shell'],
          [SHELL, 'WorkshopPage'],
        )
      : [
          ...r(
            ['/my-games', '/my-games/plans'],
            ['workshop', 'kit', 'milestones', 'studio', 'marketing', 'explore', 'game', 'planChat', 'shell'],
            [SHELL, 'WorkshopPage'],
          ),
          ...r(['/create'], ['revamp', 'marketing', 'planChat', 'workshop'], ['WorkshopPage']),
        ]),
    ...r(['/settings/devices', '/settings/uploads'], ['settings', 'kit', 'shell'], [SHELL, 'SettingsSectionLayout']),
    ...r(['/settings'], ['settings', 'kit', 'shell'], [SHELL, 'SettingsSectionLayout', 'SettingsHomePage']),
    ...r(['/settings/account'], ['settings', 'kit', 'shell'], [SHELL, 'SettingsSectionLayout', 'AccountSecurityPage']),
    ...r(['/settings/preferences'], ['settings', 'kit', 'shell'], [SHELL, 'SettingsSectionLayout', 'PreferencesPage']),
    ...r(['/settings/notifications'], ['settings', 'kit', 'shell'], [SHELL, 'SettingsSectionLayout', 'NotificationsSettingsPage']),
    ...r(['/settings/privacy'], ['settings', 'kit', 'shell'], [SHELL, 'SettingsSectionLayout', 'PrivacySettingsPage']),
    ...r(['/settings/company'], ['settings', 'company', 'shell'], [SHELL, 'SettingsSectionLayout', 'CompanyMembersPage']),
    ...r(['/settings/company/policies'], ['settings', 'company', 'shell'], [SHELL, 'SettingsSectionLayout', 'CompanyPoliciesPage']),
    ...r(['/settings/company/audit'], ['settings', 'company', 'shell'], [SHELL, 'SettingsSectionLayout', 'CompanyAuditPage']),
    ...r(['/company-invite/:token'], ['company'], ['CompanyInvitePage']),
    ...r(['/invite/:token', '/invite/link/:token'], ['game'], ['InvitePage']),
    ...r(['/play'], ['marketing', 'marketplace', 'game', 'revamp', 'kit'], [...shellIfKey, 'PlayBPage']),
    ...r(
      ['/play/category/:slug', '/play/tag/:slug', '/play/section/:key', '/play/tags', '/play/search', '/play/browse'],
      ['marketplace', 'game', 'revamp'],
      [...shellIfKey],
    ),
    ...r(['/play/charts'], ['marketplace'], [...shellIfKey, 'MarketplaceChartsPage']),
    ...r(
      OCCASIONS.map((o) => `/play/${o}`),
      ['marketplace', 'game', 'revamp', 'marketing'],
      [...shellIfKey, 'OccasionPage'],
    ),
  ];
  return records.map((rec) => ({
    ...rec,
    namespaces: [...new Set([...rec.namespaces, 'common', 'nav', 'auth', ...(signedInKey ? ['shell'] : [])])],
  }));
}

/** Number of static segments when the pattern matches the whole path, else -1. */
export function matchScore(pattern: string, path: string): number {
  const want = pattern.split('/').filter(Boolean);
  const have = path.split('/').filter(Boolean);
  let statics = 0;
  let i = 0;
  for (; i < want.length; i++) {
    const part = want[i];
    if (part === '*') return statics;
    const optional = part.endsWith('?');
    if (i >= have.length) {
      if (optional) continue;
      return -1;
    }
    if (part.startsWith(':')) continue;
    if (part !== have[i]) return -1;
    statics++;
  }
  return have.length <= want.length ? statics : -1;
}

/** The record of a path (language prefix removed); most static segments wins. */
export function findRouteRecord(pathname: string, records: readonly RouteRecord[]): RouteRecord | null {
  const { rest } = splitLanguagePath(pathname);
  let best: RouteRecord | null = null;
  let bestScore = -1;
  for (const record of records) {
    const score = matchScore(record.pattern, rest);
    if (score > bestScore) {
      best = record;
      bestScore = score;
    }
  }
  return best;
}
