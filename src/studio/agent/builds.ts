// Which build the preview shows: build keys of play addresses, and the offer of a
// newer build that does not interrupt play.
import type { AgentT } from './texts';

/** Host names of the play hosts (a setting of the deployment). */
export const PLAY_DOMAIN = 'korvel.example';
/** Where relative game addresses of status reports live when the game names no host. */
export const DEFAULT_ENGINE_ORIGIN = `https://play.${PLAY_DOMAIN}`;

const PLAY_HOST = new RegExp(`^play(-[a-z0-9]+)?\\.${PLAY_DOMAIN.replace(/\./g, '\\.')}$`, 'i');

function stripToken(pathname: string): string {
  return pathname.replace(/\/_pt\/[^/]+/, '').replace(/\/index\.html$/, '/');
}

export function buildKey(address: string | null | undefined, playHost: RegExp = PLAY_HOST): string | null {
  if (!address) return null;
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') return null;
  if (!playHost.test(url.hostname)) return null;
  const m = /^\/[^/]+\/([0-9a-f]{12,64})\/$/i.exec(stripToken(url.pathname));
  return m ? m[1].toLowerCase() : null;
}

function withoutToken(address: string): string {
  try {
    const url = new URL(address);
    url.searchParams.delete('token');
    url.searchParams.delete('krv_pt');
    url.pathname = url.pathname.replace(/\/_pt\/[^/]+/, '');
    return url.toString();
  } catch {
    return address;
  }
}

export function sameBuild(a: string | null | undefined, b: string | null | undefined, playHost: RegExp = PLAY_HOST): boolean {
  const ka = buildKey(a, playHost);
  const kb = buildKey(b, playHost);
  if (ka && kb) return ka === kb;
  if (!a && !b) return true;
  if (!a || !b) return false;
  return withoutToken(a) === withoutToken(b);
}

/** True when the address carries a play token ("/_pt/" or a token parameter). */
export function hasPlayToken(address: string): boolean {
  try {
    const url = new URL(address);
    return url.pathname.includes('/_pt/') || url.searchParams.has('token') || url.searchParams.has('krv_pt');
  } catch {
    return false;
  }
}

export interface BuildCounts {
  helpers_finished: number;
  files_changed: number;
}

export interface BuildNote {
  summary: string;
  counts: BuildCounts | null;
  more: number;
}

export interface ShownBuild {
  gameUrl: string | null;
  playable: boolean;
  loadedUrl: string | null;
  firstShown: boolean;
  pendingGameUrl: string | null;
  pendingBuildNote: BuildNote | null;
  dismissedUrl: string | null;
}

export const NO_BUILD: ShownBuild = {
  gameUrl: null,
  playable: false,
  loadedUrl: null,
  firstShown: false,
  pendingGameUrl: null,
  pendingBuildNote: null,
  dismissedUrl: null,
};

export interface BuildOffer {
  url: string;
  note?: { summary: string; counts: BuildCounts | null };
  runFinished?: boolean;
}

export function showBuild(state: ShownBuild, url: string): ShownBuild {
  return { ...state, firstShown: true, loadedUrl: url, gameUrl: url, playable: true, pendingGameUrl: null, pendingBuildNote: null };
}

/** One offer of a build: ignored, shown at once, or put on offer with its note. */
export function offerBuild(state: ShownBuild, offer: BuildOffer, askBeforeEveryBuild: boolean): ShownBuild {
  const { url } = offer;
  if (state.loadedUrl && sameBuild(url, state.loadedUrl)) return state;
  if (!state.firstShown || (offer.runFinished && !askBeforeEveryBuild)) return showBuild(state, url);
  if (state.dismissedUrl && url === state.dismissedUrl) return state;
  const previous = state.pendingGameUrl;
  const prevNote = state.pendingBuildNote;
  const same = previous !== null && sameBuild(previous, url);
  const more = previous === null ? 0 : same ? (prevNote?.more ?? 0) : (prevNote?.more ?? 0) + 1;
  const base = offer.note ?? (same && prevNote ? { summary: prevNote.summary, counts: prevNote.counts } : { summary: '', counts: null });
  const note: BuildNote = { summary: base.summary, counts: base.counts, more };
  const noteSame =
    prevNote !== null &&
    prevNote.summary === note.summary &&
    prevNote.more === note.more &&
    JSON.stringify(prevNote.counts) === JSON.stringify(note.counts);
  if (noteSame && previous === url) return state;
  return { ...state, pendingGameUrl: url, pendingBuildNote: noteSame ? prevNote : note };
}

export function applyPending(state: ShownBuild): ShownBuild {
  return state.pendingGameUrl ? showBuild(state, state.pendingGameUrl) : state;
}

export function dismissPending(state: ShownBuild): ShownBuild {
  if (!state.pendingGameUrl) return state;
  return { ...state, dismissedUrl: state.pendingGameUrl, pendingGameUrl: null, pendingBuildNote: null };
}

export function clearOffer(state: ShownBuild): ShownBuild {
  return state.pendingGameUrl || state.pendingBuildNote ? { ...state, pendingGameUrl: null, pendingBuildNote: null } : state;
}

/** The preview bar's words for an offer. */
export function offerText(note: BuildNote | null, t: AgentT, short = false): string {
  let line = note?.summary ?? '';
  if (!line && note?.counts) {
    const { helpers_finished: h, files_changed: f } = note.counts;
    const helpers = h > 0 ? t('agent.newBuildHelpers_other', { count: h }) : '';
    const files = f > 0 ? t('agent.newBuildFiles_other', { count: f }) : '';
    line = helpers && files ? t('agent.newBuildCounts', { helpers, files }) : helpers || files;
  }
  if (!line) return t('agent.newBuildAvailable');
  const text = short ? line : t('agent.newBuildLine', { line });
  return note && note.more > 0 ? `${text} ${t('agent.newBuildMore', { count: note.more })}` : text;
}

/** An absolute play address for a status report's `game_url`. */
export function absoluteGameUrl(gameUrl: string, enginePlayUrl: string | null | undefined, defaultOrigin: string): string {
  if (/^https?:\/\//i.test(gameUrl)) return gameUrl;
  const base = (enginePlayUrl || defaultOrigin).replace(/\/+$/, '');
  return `${base}/${gameUrl.replace(/^\/+/, '')}`;
}

/** The hash of the build the studio knows: the desktop package, else the offered, shown or stored build. */
export function cloudBuildHash(
  game: { platform_tier?: string; pck_sha?: string | null; download_url?: string | null } | null,
  build: Pick<ShownBuild, 'pendingGameUrl' | 'gameUrl'>,
): string | null {
  if (game?.platform_tier === 'desktop') return game.pck_sha ?? null;
  return buildKey(build.pendingGameUrl) ?? buildKey(build.gameUrl) ?? buildKey(game?.download_url ?? null);
}
