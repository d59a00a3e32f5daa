// The launch page's reports: what it tells analytics when it opens, and whether it runs
// as an app added to a phone's home screen.
import { useEffect, useRef } from 'react';
import { capture, productEvent } from '../lib/telemetry';
import { registerOutsideProperties } from '../lib/telemetry/outsideAnalytics';
import type { PublicGame } from './publicGame';

/** iPhone, iPad, iPod, or a Macintosh with more than one touch point (an iPad asking for the desktop site). */
export function isIos(userAgent: string, maxTouchPoints: number): boolean {
  return /iPhone|iPad|iPod/.test(userAgent) || (/Macintosh/.test(userAgent) && maxTouchPoints > 1);
}

export function isStandalone(win: Window = window): boolean {
  const nav = win.navigator as Navigator & { standalone?: boolean };
  return nav.standalone === true || win.matchMedia?.('(display-mode: standalone)').matches === true;
}

export interface LaunchView {
  game_id: number;
  game_name: string | null;
  is_standalone: boolean;
  is_ios: boolean;
  referrer: string;
  utm_source: string | null;
  utm_medium: string | null;
  ref: string | null;
}

/** The "Launch Page Viewed" properties and the launch source: utm_source, else ref, else "direct". */
export function launchView(
  game: Pick<PublicGame, 'id' | 'name'>,
  search: string,
  referrer: string,
  standalone: boolean,
  ios: boolean,
): { view: LaunchView; source: string } {
  const q = new URLSearchParams(search);
  const view: LaunchView = {
    game_id: game.id,
    game_name: game.name ?? null,
    is_standalone: standalone,
    is_ios: ios,
    referrer: referrer || 'direct',
    utm_source: q.get('utm_source'),
    utm_medium: q.get('utm_medium'),
    ref: q.get('ref'),
  };
  return { view, source: view.utm_source || view.ref || 'direct' };
}

/** Reports the launch page's view once per game. */
export function useLaunchReport(game: PublicGame | undefined): void {
  const reported = useRef<number | null>(null);
  useEffect(() => {
    if (!game || reported.current === game.id) return;
    reported.current = game.id;
    const standalone = isStandalone();
    const { view, source } = launchView(
      game,
      window.location.search,
      document.referrer,
      standalone,
      isIos(navigator.userAgent, navigator.maxTouchPoints ?? 0),
    );
    productEvent('Launch Page Viewed', { ...view });
    registerOutsideProperties(() => ({
      last_launch_game_id: game.id,
      last_launch_game_name: game.name ?? null,
      last_launch_source: source,
    }));
    if (standalone) {
      productEvent('Launch Page PWA Opened', { game_id: game.id, game_name: game.name ?? null });
      capture('acquisition.download.started@1', { what: 'pwa_opened', game_id: game.id });
    }
  }, [game]);
}
