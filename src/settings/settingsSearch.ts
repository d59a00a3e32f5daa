// The settings search: every account and company setting as an entry with its label,
// a few words it is also known by, and its page. A query matches a label or a keyword
// as a case-insensitive substring; at most six answers.
import type { SettingsTextKey } from './texts';

export interface SearchEntry {
  id: string;
  label: SettingsTextKey;
  keywords: readonly string[];
  route: string;
  /** Company entries: for members ("member") or only for owners and admins ("admin"). */
  company?: 'member' | 'admin';
}

const ACCOUNT = '/settings/account';
const PREFS = '/settings/preferences';
const NOTIFS = '/settings/notifications';
const PRIVACY = '/settings/privacy';

export const SEARCH_ENTRIES: readonly SearchEntry[] = [
  { id: 'profile', label: 'profile.edit', keywords: ['profile', 'name', 'bio', 'display name'], route: ACCOUNT },
  { id: 'profile-picture', label: 'search.profilePicture', keywords: ['avatar', 'photo', 'picture'], route: ACCOUNT },
  { id: 'username', label: 'profile.username', keywords: ['handle', 'username'], route: ACCOUNT },
  { id: 'email', label: 'profile.email', keywords: ['email', 'e-mail', 'address'], route: ACCOUNT },
  { id: 'password', label: 'security.password', keywords: ['password', 'security'], route: ACCOUNT },
  { id: 'connected-apps', label: 'methods.title', keywords: ['discord', 'sign in', 'login', 'connected'], route: ACCOUNT },
  { id: 'delete-account', label: 'deleteAccount.title', keywords: ['delete', 'remove account', 'close account'], route: ACCOUNT },
  { id: 'logout', label: 'danger.signOut', keywords: ['sign out', 'log out', 'logout'], route: ACCOUNT },
  { id: 'theme', label: 'prefs.theme', keywords: ['theme', 'dark', 'light', 'appearance'], route: PREFS },
  { id: 'language', label: 'prefs.language', keywords: ['language', 'locale'], route: PREFS },
  { id: 'ads', label: 'prefs.ads', keywords: ['ads', 'advertising'], route: PREFS },
  { id: 'send-key', label: 'search.sendKey', keywords: ['send', 'enter', 'keyboard', 'shortcut'], route: PREFS },
  { id: 'engine', label: 'prefs.engine', keywords: ['engine', 'godot', 'web'], route: PREFS },
  { id: 'apps', label: 'search.apps', keywords: ['desktop', 'phone', 'download', 'app'], route: '/settings/devices' },
  { id: 'notifications', label: 'notif.heading', keywords: ['notifications', 'alerts'], route: NOTIFS },
  { id: 'email-notifications', label: 'notif.email', keywords: ['email', 'mail'], route: NOTIFS },
  { id: 'push-notifications', label: 'notif.push', keywords: ['push', 'browser'], route: NOTIFS },
  { id: 'daily-digest', label: 'notif.daily', keywords: ['digest', 'daily'], route: NOTIFS },
  { id: 'weekly-summary', label: 'notif.weekly', keywords: ['weekly', 'summary'], route: NOTIFS },
  { id: 'show-plays', label: 'privacy.showPlays', keywords: ['privacy', 'plays', 'creators'], route: PRIVACY },
  { id: 'blocked', label: 'search.blocked', keywords: ['block', 'blocked', 'unblock'], route: PRIVACY },
  { id: 'chat', label: 'privacy.chat', keywords: ['chat', 'messages'], route: PRIVACY },
  { id: 'help', label: 'search.help', keywords: ['help', 'faq'], route: '/help' },
  { id: 'support', label: 'search.support', keywords: ['support', 'contact'], route: '/help' },
  {
    id: 'company-members',
    label: 'search.companyMembers',
    keywords: ['company', 'team', 'members'],
    route: '/settings/company',
    company: 'member',
  },
  { id: 'company-invite', label: 'search.companyInvite', keywords: ['invite', 'teammates'], route: '/settings/company', company: 'admin' },
  { id: 'company-name', label: 'search.companyName', keywords: ['company name', 'rename'], route: '/settings/company', company: 'admin' },
  {
    id: 'company-policies',
    label: 'search.companyPolicies',
    keywords: ['policies', 'publishing', 'collaborators'],
    route: '/settings/company/policies',
    company: 'admin',
  },
  {
    id: 'company-audit',
    label: 'search.companyAudit',
    keywords: ['audit', 'log', 'history'],
    route: '/settings/company/audit',
    company: 'admin',
  },
];

export const SEARCH_LIMIT = 6;

export function searchSettings(
  query: string,
  label: (entry: SearchEntry) => string,
  org: { role?: unknown } | null | undefined,
  entries: readonly SearchEntry[] = SEARCH_ENTRIES,
): SearchEntry[] {
  const q = query.trim().toLowerCase();
  if (q === '') return [];
  const admin = org?.role === 'owner' || org?.role === 'admin';
  return entries
    .filter((e) => !e.company || (org && (e.company === 'member' || admin)))
    .filter((e) => label(e).toLowerCase().includes(q) || e.keywords.some((k) => k.toLowerCase().includes(q)))
    .slice(0, SEARCH_LIMIT);
}
