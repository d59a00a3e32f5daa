// The side rail on tablets and desktops: wordmark and collapse toggle, the navigation
// with the unread badge, the recent games under the library, and the "You" button.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { useLanguagePrefix } from '../lib/i18n/localRedirect';
import { AnyLink, Avatar, KorvelWordmark, PickaxeLogo, SidebarIcon, Tooltip, cn } from '../components/kit';
import { localStore, StorageKey } from '../lib/storage';
import { ActivityPreviewPanel } from './ActivityPreviewPanel';
import { createHoverIntent } from './activityPreview';
import { NAV_ICONS } from './navIcons';
import type { EffectiveRail } from './railStore';
import { useRailStore } from './railStore';
import { useRailGames, withCurrentGame, type RailGame } from './shellQueries';
import { GameThumb } from './GameThumb';
import { NAV_ITEMS, type NavKey } from './shellPaths';
import { useNavTexts, useShellTexts } from './shellTexts';
import { UnreadBadge } from './UnreadBadge';
import { YouMenu } from './YouMenu';

const STATUS_DOT: Record<Exclude<RailGame['status'], null>, { cls: string; key: 'status.building' | 'status.needsYou' | 'status.live' }> = {
  building: { cls: 'bg-amber-400 animate-pulse', key: 'status.building' },
  needs_you: { cls: 'bg-red-500', key: 'status.needsYou' },
  live: { cls: 'bg-emerald-500', key: 'status.live' },
};

function RecentGames({ collapsed, currentId, prefix }: { collapsed: boolean; currentId: string | null; prefix: string }) {
  const t = useShellTexts();
  const query = useRailGames();
  const games = withCurrentGame(query.data ?? [], null);
  if (query.data) localStore.set(StorageKey.railRecentGames, String(games.length));
  if (query.isPending) {
    const last = Math.min(5, Math.max(0, Number(localStore.get(StorageKey.railRecentGames)) || 0));
    if (!collapsed || last === 0) return null;
    return (
      <ul aria-hidden="true" className="flex flex-col items-center gap-2 py-1">
        {Array.from({ length: last }, (_, i) => (
          <li key={i} className="h-6 w-6 animate-pulse rounded-md bg-pill" />
        ))}
      </ul>
    );
  }
  if (games.length === 0) return null;
  return (
    <div className={cn('py-1', !collapsed && 'pl-3')}>
      {collapsed ? null : (
        <p className="px-3 pb-1 text-[11px] font-medium uppercase tracking-wide text-fg-secondary">{t('rail.recentGames')}</p>
      )}
      <ul aria-label={t('rail.recentGames')} className={cn('flex flex-col gap-0.5', collapsed && 'items-center')}>
        {games.map((g) => {
          const dot = g.status ? STATUS_DOT[g.status] : null;
          const name = g.name || t('rail.untitled');
          return (
            <li key={g.id}>
              <AnyLink
                to={`${prefix}/studio/${encodeURIComponent(g.id)}`}
                aria-current={g.id === currentId ? 'page' : undefined}
                title={collapsed ? name : undefined}
                className={cn('flex h-8 items-center gap-2 rounded-lg px-2 text-sm hover:bg-pill', g.id === currentId && 'bg-pill')}
              >
                <GameThumb game={g} />
                {collapsed ? null : <span className="min-w-0 flex-1 truncate">{name}</span>}
                {dot ? <span role="img" aria-label={t(dot.key)} className={cn('h-2 w-2 shrink-0 rounded-full', dot.cls)} /> : null}
              </AnyLink>
            </li>
          );
        })}
      </ul>
    </div>
  );
}

export interface RailProps {
  rail: EffectiveRail;
  forced: boolean;
  active: NavKey | null;
  youActive: boolean;
  unreadTotal: number;
  currentGameId: string | null;
}

/** The activity preview: opens after the mouse rests on the entry, or with ArrowRight. */
function useActivityPreview(enabled: boolean) {
  const [open, setOpen] = useState<{ focusFirst: boolean } | null>(null);
  const anchor = useRef<HTMLLIElement>(null);
  const intent = useMemo(() => createHoverIntent((show) => setOpen(show ? (cur) => cur ?? { focusFirst: false } : null)), []);
  useEffect(() => () => intent.cancel(), [intent]);
  useEffect(() => {
    if (enabled) return;
    intent.cancel();
    setOpen(null);
  }, [enabled, intent]);
  const close = (returnFocus: boolean) => {
    intent.cancel();
    setOpen(null);
    if (returnFocus) anchor.current?.querySelector<HTMLElement>('a[href]')?.focus();
  };
  const mouse = (e: PointerEvent) => e.pointerType === 'mouse';
  const anchorProps = {
    ref: anchor,
    onPointerEnter: (e: PointerEvent) => mouse(e) && enabled && intent.enter(),
    onPointerLeave: (e: PointerEvent) => mouse(e) && intent.leave(),
    onKeyDown: (e: KeyboardEvent) => {
      if (e.key === 'ArrowRight' && enabled) {
        e.preventDefault();
        intent.cancel();
        setOpen({ focusFirst: true });
      } else if (e.key === 'Escape' && open) close(false);
    },
  };
  return { open, anchor, anchorProps, close, stay: intent.stay, leave: intent.leave };
}

export function Rail({ rail, forced, active, youActive, unreadTotal, currentGameId }: RailProps) {
  const t = useShellTexts();
  const nav = useNavTexts();
  const { user } = useAuth();
  const prefix = useLanguagePrefix();
  const toggle = useRailStore((s) => s.toggle);
  const [hoverLogo, setHoverLogo] = useState(false);
  const collapsed = rail.collapsed;
  const preview = useActivityPreview(active !== 'activity');
  return (
    <nav
      aria-label={t('rail.label')}
      data-signed-in-rail={forced ? 'studio' : collapsed ? 'collapsed' : 'expanded'}
      className="fixed bottom-0 left-0 z-40 flex flex-col border-r border-border bg-background transition-[width] duration-200"
      style={{ width: rail.width, top: 'var(--site-banner-height, 0px)' }}
    >
      <div className={cn('flex h-14 items-center px-3', collapsed ? 'justify-center' : 'justify-between')}>
        {collapsed ? (
          rail.canToggle ? (
            <button
              type="button"
              aria-label={t('rail.expand')}
              onMouseEnter={() => setHoverLogo(true)}
              onMouseLeave={() => setHoverLogo(false)}
              onClick={toggle}
              className="flex h-9 w-9 items-center justify-center rounded-lg hover:bg-pill"
            >
              {hoverLogo ? <SidebarIcon /> : <PickaxeLogo className="h-6 w-6" />}
            </button>
          ) : (
            <AnyLink to={`${prefix}/home`} aria-label="Korvel" className="flex h-9 w-9 items-center justify-center">
              <PickaxeLogo className="h-6 w-6" />
            </AnyLink>
          )
        ) : (
          <>
            <AnyLink to={`${prefix}/home`} aria-label="Korvel" className="flex items-center">
              <KorvelWordmark className="h-5" />
            </AnyLink>
            <button
              type="button"
              aria-label={t('rail.collapse')}
              onClick={toggle}
              className="flex h-9 w-9 items-center justify-center rounded-lg hover:bg-pill"
            >
              <SidebarIcon />
            </button>
          </>
        )}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto px-2">
        <ul className="flex flex-col gap-0.5">
          {NAV_ITEMS.map((item) => {
            const Icon = NAV_ICONS[item.key];
            const label = nav(item.key);
            const unread = item.key === 'activity' && unreadTotal > 0 ? t('unread', { count: unreadTotal }) : null;
            const link = (
              <AnyLink
                to={`${prefix}${item.path}`}
                aria-current={active === item.key ? 'page' : undefined}
                aria-label={collapsed ? (unread ? `${label}, ${unread}` : label) : undefined}
                data-nav-item={item.key}
                className={cn(
                  'relative flex h-10 items-center gap-3 rounded-lg px-3 text-sm hover:bg-pill',
                  collapsed && 'justify-center px-0',
                  active === item.key ? 'bg-pill font-semibold text-fg' : 'text-fg-secondary',
                )}
              >
                <Icon width={20} height={20} />
                {collapsed ? null : <span className="flex-1">{label}</span>}
                {item.key === 'activity' ? (
                  <>
                    <UnreadBadge total={unreadTotal} className={collapsed ? 'absolute right-1 top-1' : undefined} />
                    {unread && !collapsed ? <span className="sr-only">{unread}</span> : null}
                  </>
                ) : null}
              </AnyLink>
            );
            return (
              <li key={item.key} {...(item.key === 'activity' ? preview.anchorProps : {})}>
                {collapsed ? (
                  <Tooltip content={label} position="right" delay={200}>
                    {link}
                  </Tooltip>
                ) : (
                  link
                )}
                {item.key === 'library' ? <RecentGames collapsed={collapsed} currentId={currentGameId} prefix={prefix} /> : null}
                {item.key === 'activity' && preview.open ? (
                  <ActivityPreviewPanel
                    anchor={preview.anchor}
                    unreadTotal={unreadTotal}
                    prefix={prefix}
                    focusFirst={preview.open.focusFirst}
                    onClose={preview.close}
                    onPointerEnter={preview.stay}
                    onPointerLeave={preview.leave}
                  />
                ) : null}
              </li>
            );
          })}
        </ul>
      </div>
      <div className="border-t border-border p-2">
        <YouMenu
          trigger={
            <button
              type="button"
              aria-label={collapsed ? t('you') : undefined}
              aria-current={youActive ? 'page' : undefined}
              data-you-button=""
              className={cn(
                'flex h-11 w-full items-center gap-2 rounded-lg px-2 hover:bg-pill',
                collapsed && 'justify-center',
                youActive && 'bg-pill',
              )}
            >
              {user ? <Avatar user={user as never} size="xs" /> : <span className="h-5 w-5 animate-pulse rounded-full bg-pill" />}
              {collapsed ? null : <span className="min-w-0 flex-1 truncate text-left text-sm">{user?.username}</span>}
            </button>
          }
        />
      </div>
    </nav>
  );
}
