// The "You" menu: account header, the user's pages, help, the community, the theme
// switch and signing out.
import type { ReactElement } from 'react';
import type { MenuProps } from '../components/kit';
import { useTheme } from '../components/ThemeProvider';
import { useAuth } from '../auth/AuthProvider';
import { Avatar, ChartIcon, ChatIcon, GearIcon, HelpIcon, Menu, SignOutIcon, UserIcon, cn, type MenuItemSpec } from '../components/kit';
import { COMMUNITY_INVITE_URL } from '../lib/config/buildSettings';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { openExternalUrl } from '../lib/desktop/openExternal';
import { useShellTexts } from './shellTexts';

export function YouMenu({ trigger, align = 'start' }: { trigger: MenuProps['trigger'] | ReactElement; align?: 'start' | 'end' }) {
  const t = useShellTexts();
  const { user, logout } = useAuth();
  const navigate = useLocaleNavigate();
  const theme = useTheme();
  const username = user?.username ?? '';
  const items: MenuItemSpec[] = [
    { key: 'profile', label: t('you.profile'), icon: UserIcon, onSelect: () => navigate(`/u/${encodeURIComponent(username)}`) },
    { key: 'numbers', label: t('you.numbers'), icon: ChartIcon, onSelect: () => navigate('/numbers') },
    { key: 'settings', label: t('you.settings'), icon: GearIcon, onSelect: () => navigate('/settings') },
    { key: 'help', label: t('you.help'), icon: HelpIcon, onSelect: () => navigate('/help') },
    {
      key: 'discord',
      label: t('you.discord'),
      icon: ChatIcon,
      onSelect: () => void openExternalUrl(COMMUNITY_INVITE_URL, { newTab: true }),
    },
    {
      key: 'signout',
      label: t('signOut'),
      icon: SignOutIcon,
      tone: 'danger',
      onSelect: () => {
        void logout().then(() => navigate('/'));
      },
    },
  ];
  const header = (
    <div className="mb-1 border-b border-border px-3 pb-3 pt-2">
      <div className="flex items-center gap-3">
        <Avatar user={user as never} size="md" />
        <div className="min-w-0">
          <p className="truncate text-sm font-semibold">{username}</p>
          {user?.email ? <p className="truncate text-xs text-fg-secondary">{user.email}</p> : null}
        </div>
      </div>
      <div role="group" aria-label={t('you.theme')} className="mt-3 grid grid-cols-2 gap-1 rounded-lg bg-pill p-1 text-xs">
        {(['light', 'dark'] as const).map((mode) => (
          <button
            key={mode}
            type="button"
            aria-pressed={theme.theme === mode}
            onClick={() => theme.setPreference(mode)}
            className={cn('h-7 rounded-md', theme.theme === mode ? 'bg-background font-semibold shadow-sm' : 'text-fg-secondary')}
          >
            {t(mode === 'light' ? 'theme.light' : 'theme.dark')}
          </button>
        ))}
      </div>
    </div>
  );
  return <Menu trigger={trigger as MenuProps['trigger']} label={t('you')} items={items} content={header} align={align} zIndex={1050} />;
}
