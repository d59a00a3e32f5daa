// Around the account settings pages: a back link on small screens, and on large ones a
// side column with the settings navigation and "Sign out". Game settings pass through.
import type { ReactNode } from 'react';
import { useLocation } from 'react-router-dom';
import { useLanguagePrefix } from '../lib/i18n/localRedirect';
import { useAuth } from '../auth/AuthProvider';
import { AnyLink, ChevronLeftIcon, cn } from '../components/kit';
import { splitLanguagePath } from '../lib/i18n/paths';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { useShellTitle } from './ShellContext';
import { useShellTexts, type ShellTextKey } from './shellTexts';

interface SettingsItem {
  path: string;
  label: ShellTextKey;
  phoneOnly?: boolean;
  /** Shown to members of a company ("admin": to its owners and admins only). */
  company?: true | 'admin';
  /** Active on its own path only, not on the paths below it. */
  exact?: boolean;
}

export const SETTINGS_ITEMS: readonly SettingsItem[] = [
  { path: '/settings/account', label: 'settings.account' },
  { path: '/settings/preferences', label: 'settings.preferences' },
  { path: '/settings/notifications', label: 'settings.notifications' },
  { path: '/settings/privacy', label: 'settings.privacy' },
  { path: '/settings/devices', label: 'settings.devices' },
  { path: '/settings/uploads', label: 'settings.uploads' },
  { path: '/settings/company', label: 'settings.company', company: true, exact: true },
  { path: '/settings/company/policies', label: 'settings.companyPolicies', company: 'admin' },
  { path: '/settings/company/audit', label: 'settings.companyAudit', company: 'admin' },
];

/** The items a user sees: company items only in a company, its admin pages only to administrators. */
export function settingsItems(org: { role?: unknown } | null | undefined): SettingsItem[] {
  const admin = org?.role === 'owner' || org?.role === 'admin';
  return SETTINGS_ITEMS.filter((i) => !i.phoneOnly && (!i.company || (org && (i.company === true || admin))));
}

/** The item of a path: its own, or (unless exact) the one it sits under. */
export function activeSettingsItem(path: string, items: readonly SettingsItem[]): SettingsItem | null {
  return items.find((i) => path === i.path || (!i.exact && path.startsWith(`${i.path}/`))) ?? null;
}

export function SettingsSectionLayout({ children }: { children: ReactNode }) {
  const t = useShellTexts();
  const { pathname } = useLocation();
  const path = splitLanguagePath(pathname).rest;
  const prefix = useLanguagePrefix();
  const { user, logout } = useAuth();
  const navigate = useLocaleNavigate();
  const items = settingsItems(user?.organization);
  const active = activeSettingsItem(path, items);
  useShellTitle(active ? t(active.label) : null);
  if (!path.startsWith('/settings')) return <>{children}</>;
  return (
    <div className="mx-auto flex w-full max-w-5xl gap-8 px-4 py-6">
      <aside className="hidden w-56 shrink-0 lg:block">
        <nav aria-label={t('settings.nav')}>
          <ul className="flex flex-col gap-0.5">
            {items.map((i) => (
              <li key={i.path}>
                <AnyLink
                  to={`${prefix}${i.path}`}
                  aria-current={active === i ? 'page' : undefined}
                  className={cn(
                    'block rounded-lg px-3 py-2 text-sm hover:bg-pill',
                    active === i ? 'bg-pill font-semibold' : 'text-fg-secondary',
                  )}
                >
                  {t(i.label)}
                </AnyLink>
              </li>
            ))}
          </ul>
        </nav>
        <button
          type="button"
          onClick={() => void logout().then(() => navigate('/'))}
          className="mt-4 px-3 py-2 text-sm text-failed hover:underline"
        >
          {t('signOut')}
        </button>
      </aside>
      <div className="min-w-0 flex-1">
        {path !== '/settings' ? (
          <AnyLink to={`${prefix}/settings`} className="mb-4 inline-flex items-center gap-1 text-sm text-fg-secondary lg:hidden">
            <ChevronLeftIcon width={16} height={16} />
            {t('settings.back')}
          </AnyLink>
        ) : null}
        {children}
      </div>
    </div>
  );
}
