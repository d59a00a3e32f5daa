// The sticky header: the page title (phones), search, "New game" and the "You" button.
// On phones it slides away while scrolling down and back while scrolling up.
import { useEffect, useRef, useState } from 'react';
import { useLanguagePrefix } from '../lib/i18n/localRedirect';
import { openSearchSpotlight } from './SearchSpotlight';
import { AnyLink, Avatar, Button, IconButton, KorvelWordmark, PlusIcon, SearchIcon, cn } from '../components/kit';
import { useAuth } from '../auth/AuthProvider';
import { prefersReducedMotion } from '../components/kit/overlay/presence';
import type { DeviceClass } from './shellPaths';
import { useShellTexts } from './shellTexts';
import { YouMenu } from './YouMenu';

const HEADER_H = 56;

/** Offset of the phone header after a scroll step: moved by the distance, clamped. */
export function nextHeaderOffset(offset: number, delta: number, height = HEADER_H): number {
  return Math.max(0, Math.min(height, offset + delta));
}

function useHidingHeader(enabled: boolean) {
  const [offset, setOffset] = useState(0);
  const [solid, setSolid] = useState(false);
  const last = useRef(0);
  const settle = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const touching = useRef(false);
  useEffect(() => {
    if (!enabled) {
      setOffset(0);
      return;
    }
    last.current = window.scrollY;
    const onScroll = () => {
      const y = window.scrollY;
      const delta = y - last.current;
      last.current = y;
      setSolid(y > HEADER_H);
      setOffset((o) => nextHeaderOffset(o, delta));
      clearTimeout(settle.current);
      settle.current = setTimeout(() => {
        if (!touching.current) setOffset((o) => (o > HEADER_H / 2 ? HEADER_H : 0));
      }, 100);
    };
    const onTouch = (e: TouchEvent) => {
      touching.current = e.type === 'touchstart';
    };
    window.addEventListener('scroll', onScroll, { passive: true });
    window.addEventListener('touchstart', onTouch, { passive: true });
    window.addEventListener('touchend', onTouch, { passive: true });
    return () => {
      clearTimeout(settle.current);
      window.removeEventListener('scroll', onScroll);
      window.removeEventListener('touchstart', onTouch);
      window.removeEventListener('touchend', onTouch);
    };
  }, [enabled]);
  return { offset, solid };
}

export interface ShellHeaderProps {
  device: DeviceClass;
  path: string;
  title: string | null;
  overlay: boolean;
  storefrontListing: boolean;
}

export function ShellHeader({ device, path, title, overlay, storefrontListing }: ShellHeaderProps) {
  const t = useShellTexts();
  const prefix = useLanguagePrefix();
  const { user } = useAuth();
  const phone = device === 'phone';
  const { offset, solid } = useHidingHeader(phone);
  if (storefrontListing && !phone) return null;
  const showSearch = path !== '/create';
  const showNewGame = !phone && ['/home', '/play', '/library'].includes(path);
  const reduced = prefersReducedMotion();
  return (
    <header
      data-shell-header=""
      data-solid={solid || undefined}
      className={cn(
        'z-30 flex h-14 items-center gap-3 px-4',
        overlay ? 'fixed inset-x-0' : 'sticky',
        solid ? 'bg-background border-b border-border' : 'bg-background/80 backdrop-blur',
        !reduced && 'transition-transform duration-200',
      )}
      style={{ top: 'var(--site-banner-height, 0px)', transform: offset ? `translateY(-${offset}px)` : undefined }}
    >
      <div className="min-w-0 flex-1">
        {phone ? (
          title ? (
            <h1 className="truncate text-base font-semibold">{title}</h1>
          ) : (
            <AnyLink to={`${prefix}/home`} aria-label="Korvel">
              <KorvelWordmark className="h-5" />
            </AnyLink>
          )
        ) : title ? (
          <h1 className="truncate text-base font-semibold">{title}</h1>
        ) : null}
      </div>
      {showSearch ? (
        phone ? (
          <IconButton label={t('search')} icon={SearchIcon} size="sm" onClick={() => openSearchSpotlight()} />
        ) : (
          <button
            type="button"
            onClick={() => openSearchSpotlight()}
            className="flex h-9 w-64 items-center gap-2 rounded-full border border-border px-3 text-sm text-fg-secondary hover:border-border-hover"
          >
            <SearchIcon width={16} height={16} />
            <span className="flex-1 text-left">{t('search')}</span>
            <kbd className="text-[11px]">Ctrl K</kbd>
          </button>
        )
      ) : null}
      {showNewGame ? (
        <Button href={`${prefix}/create?new=1`} variant="primary" size="sm" leadingIcon={PlusIcon}>
          {t('newGame')}
        </Button>
      ) : null}
      {phone ? (
        <YouMenu
          align="end"
          trigger={
            <button
              type="button"
              aria-label={t('you')}
              data-you-button=""
              className="flex h-9 w-9 items-center justify-center rounded-full"
            >
              {user ? <Avatar user={user as never} size="xs" /> : <span className="h-6 w-6 rounded-full bg-pill" />}
            </button>
          }
        />
      ) : null}
    </header>
  );
}
