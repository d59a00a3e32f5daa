// When the policy-update notice shows and where it sits, away from the tab bar and rail.
import { SITE_ORIGIN } from '../lib/config/buildSettings';

/** The notice is news only until this moment. */
export const LEGAL_UPDATE_ENDS = Date.UTC(2026, 11, 3);
/** The policy pages live on the public site; the application has no route for them. */
export const PRIVACY_URL = `${SITE_ORIGIN}/privacy`;
export const TERMS_URL = `${SITE_ORIGIN}/terms`;

export type NoticeTabBar = 'public' | 'signedIn' | 'none';
export type NoticeRail = 'none' | 'collapsed' | 'expanded';

export function legalUpdateDue(o: { now: number; dismissed: boolean; prerender: boolean }): boolean {
  return !o.prerender && !o.dismissed && o.now < LEGAL_UPDATE_ENDS;
}

const BOTTOM: Record<NoticeTabBar, string> = { public: '4.75rem', signedIn: '6.5rem', none: '1rem' };
const LEFT: Record<NoticeRail, number> = { none: 24, collapsed: 96, expanded: 264 };

export function legalUpdatePlacement(tabBar: NoticeTabBar, rail: NoticeRail): { bottom: string; left: number } {
  return { bottom: `calc(${BOTTOM[tabBar]} + env(safe-area-inset-bottom, 0px))`, left: LEFT[rail] };
}
