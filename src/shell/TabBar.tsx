// The bottom tab bar on phones. While shown it raises a counter on the body so pages
// leave room for it; suppressed, it slides away and leaves the tab order.
import { useEffect } from 'react';
import { useLanguagePrefix } from '../lib/i18n/localRedirect';
import { AnyLink, cn } from '../components/kit';
import { NAV_ICONS } from './navIcons';
import { NAV_ITEMS, type NavKey } from './shellPaths';
import { useNavTexts, useShellTexts } from './shellTexts';
import { UnreadBadge } from './UnreadBadge';

function useBodyCounter(active: boolean) {
  useEffect(() => {
    if (!active) return;
    const body = document.body;
    const next = (Number(body.dataset.publicTabbar) || 0) + 1;
    body.dataset.publicTabbar = String(next);
    return () => {
      const left = (Number(body.dataset.publicTabbar) || 1) - 1;
      if (left > 0) body.dataset.publicTabbar = String(left);
      else delete body.dataset.publicTabbar;
    };
  }, [active]);
}

export function TabBar({ active, unreadTotal, suppressed }: { active: NavKey | null; unreadTotal: number; suppressed: boolean }) {
  const t = useShellTexts();
  const nav = useNavTexts();
  const prefix = useLanguagePrefix();
  useBodyCounter(!suppressed);
  return (
    <nav
      aria-label={t('tabBar')}
      aria-hidden={suppressed || undefined}
      data-tab-bar={suppressed ? 'suppressed' : 'shown'}
      className={cn(
        'fixed inset-x-0 bottom-0 z-40 flex h-16 border-t border-border bg-background pb-[env(safe-area-inset-bottom)] transition-transform duration-200',
        suppressed && 'translate-y-full',
      )}
    >
      {NAV_ITEMS.map((item) => {
        const Icon = NAV_ICONS[item.key];
        const label = nav(item.key);
        const withUnread = item.key === 'activity' && unreadTotal > 0 ? `${label}, ${t('unread', { count: unreadTotal })}` : undefined;
        return (
          <AnyLink
            key={item.key}
            to={`${prefix}${item.path}`}
            tabIndex={suppressed ? -1 : undefined}
            aria-label={withUnread}
            aria-current={active === item.key ? 'page' : undefined}
            className={cn(
              'relative flex flex-1 flex-col items-center justify-center gap-0.5 text-[11px]',
              active === item.key ? 'font-semibold text-fg' : 'text-fg-secondary',
            )}
          >
            <Icon width={22} height={22} />
            <span>{label}</span>
            {item.key === 'activity' ? <UnreadBadge total={unreadTotal} className="absolute left-1/2 top-1 ml-1" /> : null}
          </AnyLink>
        );
      })}
    </nav>
  );
}
