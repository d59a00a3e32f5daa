// The preview tabs of the studio, the one-shot `tab` request and the rules that move a
// tab into the manage pane or back to the game.

export type PreviewTab = 'game' | 'plan' | 'details' | 'preview-build' | 'media' | 'canvas' | 'world' | 'services' | 'assets' | 'code';
export type PhoneTab = 'chat' | 'preview';
export type RouteLock = 'media' | 'canvas' | null;

const ACCEPTED = new Set(['chat', 'game', 'assets', 'services', 'code', 'world', 'animations', 'vfx', 'addons']);
const SWITCHED_OFF = new Set(['animations', 'vfx', 'addons']);

export type TabRequest = { kind: 'ignore' } | { kind: 'chat' } | { kind: 'preview'; tab: PreviewTab };

/** What a `tab` query value asks for, given the device and the game's engine. */
export function readTabParam(raw: string | null, { phone, godot }: { phone: boolean; godot: boolean }): TabRequest {
  if (raw === null) return { kind: 'ignore' };
  const value = raw.trim().toLowerCase();
  if (!ACCEPTED.has(value)) return { kind: 'ignore' };
  if (value === 'chat') return phone ? { kind: 'chat' } : { kind: 'ignore' };
  let tab = SWITCHED_OFF.has(value) ? 'game' : value;
  if (tab === 'world' && !godot) tab = 'game';
  if (phone && tab !== 'game' && tab !== 'services') tab = 'game';
  return { kind: 'preview', tab: tab as PreviewTab };
}

/** The route that locks the preview to one tool: /studio/{id}/media or /canvas. */
export function routeLock(pathname: string): RouteLock {
  const m = /\/studio\/[0-9]+\/(media|canvas)\/?$/.exec(pathname);
  return m ? (m[1] as RouteLock) : null;
}

/** The tab after the route changed: a lock forces its tab over "game"; leaving a lock returns its tab to "game". */
export function tabForRoute(tab: PreviewTab, lock: RouteLock): PreviewTab {
  if (lock) return tab === 'game' || tab === 'media' || tab === 'canvas' ? lock : tab;
  return tab === 'media' || tab === 'canvas' ? 'game' : tab;
}

/** Tools that live in the manage pane: the section to open, or null. */
export function toolSection(tab: PreviewTab, phone: boolean): string | null {
  if (tab === 'services') return 'services';
  if (!phone && (tab === 'assets' || tab === 'code')) return tab;
  return null;
}

/** The screen tag telemetry reads from the page root. */
export function screenTag(lock: RouteLock): string {
  return lock === 'media' ? 'studio.media_kit' : lock === 'canvas' ? 'studio.canvas' : 'studio.editor';
}

/** The page's title text and its game-name value. */
export function documentTitle(lock: RouteLock, name: string | null | undefined): { key: string; fallback: string; name?: string } {
  if (lock && name)
    return lock === 'media'
      ? { key: 'layout.title.media', fallback: 'Media Kit — {{name}}', name }
      : { key: 'layout.title.canvas', fallback: 'Canvas — {{name}}', name };
  return { key: 'layout.title.studio', fallback: 'Studio | Korvel' };
}
