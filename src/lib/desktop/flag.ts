// The one switch between the browser and the desktop program, fixed when the module
// loads: the desktop program injects its bridge object before any page script runs.
import { SITE_ORIGIN } from '../config/buildSettings';

export const BRIDGE_GLOBAL = '__KORVEL_INTERNALS__';

export function detectDesktopShell(win: unknown = typeof window === 'undefined' ? undefined : window): boolean {
  return typeof win === 'object' && win !== null && BRIDGE_GLOBAL in win;
}

export const IS_DESKTOP_SHELL = detectDesktopShell();

/** The public site inside the desktop program, the page's own origin in a browser. */
export function siteOrigin(desktop = IS_DESKTOP_SHELL): string {
  return desktop ? SITE_ORIGIN : window.location.origin;
}

/** A URL of the page's own origin moved to the site origin, so shared links work for others. */
export function toSiteUrl(url: string, desktop = IS_DESKTOP_SHELL): string {
  try {
    const parsed = new URL(url, window.location.href);
    if (parsed.origin !== window.location.origin) return url;
    return siteOrigin(desktop) + parsed.pathname + parsed.search + parsed.hash;
  } catch {
    return url;
  }
}
