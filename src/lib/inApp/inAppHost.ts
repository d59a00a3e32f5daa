// The in-app-host flag, read once at start: the mobile application's lean game host
// renders a reduced provider stack and lets the application own the session.
import { inAppMode } from './inAppMode.js';

export function readInAppHostFlag(win: Window & { __KORVEL_IN_APP_HOST?: unknown } = window): boolean {
  if (typeof win.__KORVEL_IN_APP_HOST === 'boolean') return win.__KORVEL_IN_APP_HOST;
  return inAppMode(win.navigator?.userAgent ?? '', win.location?.pathname ?? '').inAppHost;
}

export const IN_APP_HOST: boolean = typeof window !== 'undefined' && readInAppHostFlag();
