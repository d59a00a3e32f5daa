// Address rewrites of the route table, as pure functions of the location.
import { HANDOFF_STATE_KEYS } from '../pages/create/exploreHandoff';

const PANELS: Record<string, string> = {
  information: 'information',
  media: 'media',
  appearance: 'appearance',
  access: 'who',
  services: 'services',
  platforms: 'platforms',
  advanced: 'advanced',
  preferences: 'who',
  exports: 'platforms',
  analytics: 'numbers',
  insights: 'numbers',
};
export const SETTINGS_SECTIONS = Object.keys(PANELS);

/** The studio with the given manage panel open; other query keys except tab/manage kept. */
export function studioManageTarget(gameId: string, panel: string, search: string, hash: string, anchor?: string): string {
  const params = new URLSearchParams(search);
  params.delete('tab');
  params.delete('manage');
  const rest = params.toString();
  const query = `?manage=${encodeURIComponent(panel)}${rest ? `&${rest}` : ''}`;
  const fragment = anchor ? `#${anchor}` : hash;
  return `/studio/${encodeURIComponent(gameId)}${query}${fragment}`;
}

/** studio/:gameId/settings[/:section] to the manage panel. */
export function studioSettingsTarget(gameId: string, section: string | undefined, search: string, hash: string): string {
  if (!section) {
    const tab = new URLSearchParams(search).get('tab');
    const panel = hash === '#export' ? 'platforms' : tab === 'general' ? 'who' : 'information';
    return studioManageTarget(gameId, panel, search, hash);
  }
  return studioManageTarget(gameId, PANELS[section] ?? 'information', search, hash, section === 'insights' ? 'ask' : undefined);
}

/** studio/:gameId/:tab: a settings section, steam or app-store, else the studio itself. */
export function studioTabTarget(gameId: string, tab: string, search: string, hash: string): string {
  const id = encodeURIComponent(gameId);
  if (SETTINGS_SECTIONS.includes(tab) || tab === 'steam' || tab === 'app-store') return `/studio/${id}/settings/${tab}${search}${hash}`;
  return `/studio/${id}`;
}

export function createTarget(gameId: string, search: string, hash: string, numbers: boolean): string {
  const panel = numbers ? 'numbers' : new URLSearchParams(search).has('comment') ? 'community' : 'overview';
  return studioManageTarget(gameId, panel, search, hash);
}

const LEGACY: Record<string, string> = {
  '/dashboard': '/home',
  '/my-games': '/library',
  '/my-games/plans': '/library?filter=plans',
  '/favorites': '/saved?tab=favorites',
  '/following': '/saved?tab=following',
  '/getting-started': '/create',
};

/** Old addresses: the target's query wins, the old address's other keys are added. */
export function legacyTarget(path: string, search: string, hash: string, state: unknown): string | null {
  let target = LEGACY[path];
  if (!target) return null;
  if (path === '/dashboard' && state && typeof state === 'object' && HANDOFF_STATE_KEYS.some((k) => k in (state as object)))
    target = '/create';
  const [pathname, query = ''] = target.split('?');
  const params = new URLSearchParams(query);
  for (const [k, v] of new URLSearchParams(search)) if (!params.has(k)) params.append(k, v);
  const out = params.toString();
  return `${pathname}${out ? `?${out}` : ''}${hash}`;
}
