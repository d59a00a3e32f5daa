// The screens that stand in for the game or cover it: the loading veil, not ready,
// failure, the desktop-game panel, and the rotate and touch prompts.
import { useState, useSyncExternalStore, type ReactNode } from 'react';
import { useLocation } from 'react-router-dom';
import { AnyLink, Button } from '../components/kit';
import { localizeTarget, splitLanguagePath } from '../lib/i18n/paths';
import { sessionStore, StorageKeyFor } from '../lib/storage';
import { detectInApp } from '../lib/telemetry/device';
import { SITE_ORIGIN } from '../lib/config/buildSettings';
import { usePlayTexts } from './texts';

/** A link under the current language; absolute web addresses open outside. */
export function PlayLink({ to, className, children }: { to: string; className?: string; children: ReactNode }) {
  const { language } = splitLanguagePath(useLocation().pathname);
  return (
    <AnyLink to={localizeTarget(to, language)} className={className}>
      {children}
    </AnyLink>
  );
}

const box = 'absolute inset-0 flex flex-col items-center justify-center gap-3 bg-black p-6 text-center text-white';

export function Loader({ label }: { label?: string }) {
  return (
    <div role="status" aria-live="polite" className="flex flex-col items-center gap-3">
      <span aria-hidden="true" className="h-10 w-10 animate-spin rounded-full border-4 border-white/20 border-t-white" />
      {label && <span className="text-sm text-white/80">{label}</span>}
    </div>
  );
}

export function LoadingVeil({ name }: { name: string }) {
  const t = usePlayTexts();
  return (
    <div className={box} data-testid="player-veil">
      <Loader label={t('loading', { name })} />
    </div>
  );
}

export function NotReadyScreen() {
  const t = usePlayTexts();
  return (
    <div className={box} data-testid="player-not-ready">
      <h1 className="text-xl font-semibold">{t('notReady.title')}</h1>
      <p className="text-white/70">{t('notReady.body')}</p>
    </div>
  );
}

export function FailureScreen({ onRetry }: { onRetry: () => void }) {
  const t = usePlayTexts();
  return (
    <div className={box} data-testid="player-failed" role="alert">
      <h1 className="text-xl font-semibold">{t('failed.title')}</h1>
      <p className="text-white/70">{t('failed.body')}</p>
      <Button onClick={onRetry}>{t('failed.retry')}</Button>
    </div>
  );
}

export function DesktopGamePanel({ name, poster, studioHref }: { name: string; poster?: string | null; studioHref: string | null }) {
  const t = usePlayTexts();
  return (
    <div className={box} data-testid="player-desktop">
      {poster && <img src={poster} alt="" className="max-h-48 rounded-lg" />}
      <h1 className="text-xl font-semibold">{t('desktop.title', { name })}</h1>
      {studioHref && (
        <PlayLink to={studioHref} className="underline">
          {t('desktop.openStudio')}
        </PlayLink>
      )}
    </div>
  );
}

const PHONE_QUERY = '(max-width: 639px), (max-height: 520px)';

function useMedia(query: string): boolean {
  return useSyncExternalStore(
    (cb) => {
      const m = window.matchMedia?.(query);
      m?.addEventListener?.('change', cb);
      return () => m?.removeEventListener?.('change', cb);
    },
    () => window.matchMedia?.(query).matches ?? false,
    () => false,
  );
}

export const usePhone = () => useMedia(PHONE_QUERY);

function useDismissal(key: string): [boolean, () => void] {
  const [dismissed, setDismissed] = useState(() => sessionStore.get(key) === '1');
  return [
    dismissed,
    () => {
      sessionStore.set(key, '1');
      setDismissed(true);
    },
  ];
}

/** The page address on the site's own origin (what "Copy link" copies). */
export function siteAddress(href: string, siteOrigin = SITE_ORIGIN): string {
  const url = new URL(href);
  return `${siteOrigin}${url.pathname}${url.search}${url.hash}`;
}

export function RotatePrompt({ gameKey, orientation }: { gameKey: string; orientation?: 'portrait' | 'landscape' | null }) {
  const t = usePlayTexts();
  const phone = usePhone();
  const portrait = useMedia('(orientation: portrait)');
  const [dismissed, dismiss] = useDismissal(StorageKeyFor.rotateDismissed(gameKey));
  const [copied, setCopied] = useState(false);
  if (!phone || !orientation || dismissed || (orientation === 'portrait') === portrait) return null;
  const inApp = detectInApp(navigator.userAgent) !== undefined;
  const copy = () => {
    void navigator.clipboard?.writeText(siteAddress(window.location.href)).then(
      () => setCopied(true),
      () => {},
    );
  };
  return (
    <div className={`${box} z-30`} role="dialog" aria-label={t('rotate.title')}>
      <h2 className="text-lg font-semibold">{t('rotate.title')}</h2>
      <p className="text-white/70">{orientation === 'portrait' ? t('rotate.portrait') : t('rotate.landscape')}</p>
      {inApp && (
        <>
          <p className="text-sm text-white/70">{t('rotate.inApp')}</p>
          <Button variant="secondary" onClick={copy}>
            {copied ? t('rotate.copied') : t('rotate.copyLink')}
          </Button>
        </>
      )}
      <Button onClick={dismiss}>{t('prompt.playAnyway')}</Button>
    </div>
  );
}

export function TouchPrompt({ gameKey, touchControls }: { gameKey: string; touchControls?: boolean | null }) {
  const t = usePlayTexts();
  const touchOnly = useMedia('(hover: none) and (pointer: coarse)');
  const [dismissed, dismiss] = useDismissal(StorageKeyFor.touchDismissed(gameKey));
  if (touchControls !== false || !touchOnly || dismissed) return null;
  return (
    <div className={`${box} z-30`} role="dialog" aria-label={t('touch.title')}>
      <h2 className="text-lg font-semibold">{t('touch.title')}</h2>
      <p className="text-white/70">{t('touch.body')}</p>
      <PlayLink to="/play" className="underline">
        {t('touch.findAnother')}
      </PlayLink>
      <Button onClick={dismiss}>{t('prompt.playAnyway')}</Button>
    </div>
  );
}
