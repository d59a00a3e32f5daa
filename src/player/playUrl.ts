// Where a game's frame points, and the rules a source must pass before a frame is
// mounted at all: a game is someone else's page, so it gets its own origin, a web scheme
// and none of the page's sign-in or share secrets.
import { ENGINE_ORIGIN, ENGINE_V2_ORIGIN, LOOPBACK_GAMES_ALLOWED } from '../lib/config/buildSettings';

export const PLAYER_SANDBOX =
  'allow-scripts allow-modals allow-same-origin allow-popups allow-popups-to-escape-sandbox allow-forms allow-pointer-lock';

/**
 * The studio's preview frames: the player's rules without popups, so a build under work
 * can neither open windows over the studio nor, lacking top navigation, send it away.
 */
export const PREVIEW_SANDBOX = PLAYER_SANDBOX.split(' ')
  .filter((token) => !token.startsWith('allow-popups'))
  .join(' ');

/** The allow list of a player frame: the given features plus the motion sensors. */
export function buildAllowList(base = 'fullscreen; autoplay; gamepad; pointer-lock; xr-spatial-tracking'): string {
  const items = base
    .split(';')
    .map((s) => s.trim())
    .filter(Boolean);
  for (const extra of ['accelerometer', 'gyroscope']) if (!items.includes(extra)) items.push(extra);
  return items.join('; ');
}

export const PLAYER_ALLOW = buildAllowList();

export interface PlayableGame {
  platform_tier?: string | null;
  download_url?: string | null;
  live_play_url?: string | null;
  engine_game_name?: string | null;
  engine_play_url?: string | null;
  engine_version?: string | null;
}

const withIndex = (url: string) => {
  const t = url.trim();
  return t.endsWith('/') ? `${t}index.html` : t;
};

export interface EngineOrigins {
  v1: string;
  v2: string;
}

const ENGINES: EngineOrigins = { v1: ENGINE_ORIGIN, v2: ENGINE_V2_ORIGIN };

/** The origin that serves a game's engine files: its own, else its engine version's. */
export function engineOriginOf(
  game: { engine_play_url?: unknown; engine_version?: unknown } | null | undefined,
  engines: EngineOrigins = ENGINES,
): string {
  const own = typeof game?.engine_play_url === 'string' ? game.engine_play_url.trim() : '';
  const origin = own || (game?.engine_version === 'v2' ? engines.v2 : engines.v1);
  return origin.replace(/\/+$/, '');
}

/** The frame source of a game by its record, or null (a desktop game, or not built yet). */
export function playUrlOf(game: PlayableGame, engines: EngineOrigins = ENGINES): string | null {
  if (game.platform_tier === 'desktop') return null;
  if (typeof game.download_url === 'string' && game.download_url.trim() !== '') return withIndex(game.download_url);
  if (typeof game.live_play_url === 'string' && game.live_play_url.trim() !== '') return withIndex(game.live_play_url);
  if (game.download_url !== undefined && game.download_url !== null) return null;
  if (!game.engine_game_name) return null;
  return `${engineOriginOf(game, engines)}/play/${encodeURIComponent(game.engine_game_name)}/`;
}

const LOOPBACK = new Set(['127.0.0.1', 'localhost', '[::1]']);

/**
 * The source to mount, or null when it may not be framed: it must be https (or http on
 * loopback in development and test builds) and on an origin other than the page's.
 */
export function safeFrameSource(src: string | null | undefined, pageHref: string, loopbackAllowed = LOOPBACK_GAMES_ALLOWED): string | null {
  if (!src) return null;
  let url: URL;
  let page: URL;
  try {
    page = new URL(pageHref);
    url = new URL(src, pageHref);
  } catch {
    return null;
  }
  const web = url.protocol === 'https:' || (url.protocol === 'http:' && loopbackAllowed && LOOPBACK.has(url.hostname));
  if (!web) return null;
  if (url.username || url.password) return null;
  const pageOrigin = `${page.protocol}//${page.host}`;
  if (url.origin === pageOrigin) return null;
  return url.href;
}

/** Query keys that carry sign-in or share secrets; they never reach a game. */
export const SECRET_QUERY_KEYS = new Set(['token', 'ticket', 'code', 'state', 'ab']);

/** The page's query merged into the source's (the source's own values and fragment kept). */
export function withPageQuery(src: string, pageSearch: string): string {
  const url = new URL(src);
  const page = new URLSearchParams(pageSearch);
  for (const [key, value] of page) {
    if (SECRET_QUERY_KEYS.has(key.toLowerCase())) continue;
    if (!url.searchParams.has(key)) url.searchParams.append(key, value);
  }
  return url.href;
}

/** The frame source of a player: given or the game's, made safe, with the page's query on play and launch. */
export function shellSource(game: PlayableGame, surface: string, given: string | undefined, pageHref: string): string | null {
  const safe = safeFrameSource(given ?? playUrlOf(game), pageHref);
  if (!safe) return null;
  if (surface !== 'play' && surface !== 'launch') return safe;
  return withPageQuery(safe, new URL(pageHref).search);
}
