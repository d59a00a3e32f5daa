// The settings home: on wide screens the account page; on narrow ones the user card,
// the settings navigation as rows and "Sign out".
import { useAuth } from '../auth/AuthProvider';
import { AnyLink, Avatar, SettingsRow } from '../components/kit';
import { LocalRedirect, useLanguagePrefix } from '../lib/i18n/localRedirect';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { settingsItems } from '../shell/SettingsSectionLayout';
import { useShellTexts } from '../shell/shellTexts';
import { PageTitle } from '../components/pageFrame';
import { useSettingsTexts } from './texts';
import { SettingsSearch } from './SettingsSearch';

export const WIDE_SETTINGS_PX = 1024;

export function SettingsHome() {
  const t = useSettingsTexts();
  const shell = useShellTexts();
  const { user, logout } = useAuth();
  const navigate = useLocaleNavigate();
  const prefix = useLanguagePrefix();
  if (typeof window !== 'undefined' && window.innerWidth >= WIDE_SETTINGS_PX) return <LocalRedirect to="/settings/account" />;
  if (!user) return null;
  const name = typeof user.display_name === 'string' && user.display_name.trim() ? user.display_name : user.username;
  const items = settingsItems(user.organization);
  return (
    <div className="flex flex-col gap-4">
      <PageTitle title={t('home.pageTitle')} />
      <SettingsSearch />
      <div className="flex items-center gap-3 rounded-12 border border-border p-4">
        <Avatar user={user} size="md" />
        <div className="min-w-0">
          <p className="font-semibold">{name}</p>
          {name !== user.username && <p className="text-sm text-fg-secondary">@{user.username}</p>}
          <AnyLink to={`${prefix}/u/${encodeURIComponent(user.username)}`} className="text-sm underline">
            {t('home.viewProfile')}
          </AnyLink>
        </div>
      </div>
      <nav className="flex flex-col">
        {items.map((i) => (
          <SettingsRow key={i.path} title={shell(i.label)} href={`${prefix}${i.path}`} />
        ))}
      </nav>
      <SettingsRow title={t('home.signOut')} tone="danger" onClick={() => void logout().then(() => navigate('/'))} />
    </div>
  );
}
