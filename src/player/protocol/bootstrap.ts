// What the page tells the game when it loads: where the API is, which game to save
// under, the play session's credentials (never the sign-in key), the player, ad and
// language settings, and the build it runs.
import { API_ORIGIN, PLAY_CONTENT_DOMAIN } from '../../lib/config/buildSettings';

export interface SignedInSession {
  play_game_id?: string | null;
  game_id?: number | string | null;
  save_endpoint?: string;
  token?: string;
  save_token?: string;
  player?: { korvel_user_id?: number | string; display_name?: string; is_guest?: boolean };
  vanity_address?: string | null;
  ads_enabled?: boolean | null;
  ad_formats?: string[] | null;
  ad_min_interval_ms?: number | null;
}

export interface GuestSession {
  token?: string;
  endpoint?: string;
  play_game_id?: string | null;
  player?: { id?: string | number; display_name?: string };
  multiplayer?: boolean;
}

export interface HostAdSettings {
  vanityAddress?: string | null;
  adsEnabled?: boolean;
  adFormats?: string[];
  adMinIntervalMs?: number;
}

export interface BootstrapInput extends HostAdSettings {
  signedIn: SignedInSession | null;
  guest: GuestSession | null;
  pending: boolean;
  gameId: number | null;
  playGameId: string | null;
  studio: boolean;
  locale: string;
  localeChosen: boolean;
  build: string | null;
  release: number | null;
  endpoint?: string;
}

export type BootstrapPayload = Record<string, unknown> & { endpoint: string; gameId: string | number | null };

/** The API server's origin: the REST base without its "/api"; the page's origin when that is no web URL. */
export function bootstrapEndpoint(apiBase: string, pageOrigin: string): string {
  const trimmed = apiBase.replace(/\/api\/?$/, '');
  try {
    const url = new URL(trimmed);
    if (url.protocol === 'http:' || url.protocol === 'https:') return trimmed.replace(/\/+$/, '');
  } catch {
    // fall through
  }
  return pageOrigin;
}

export const defaultEndpoint = (pageOrigin: string) => bootstrapEndpoint(`${API_ORIGIN}/api`, pageOrigin);

/** The interface language as the game wants it: the primary subtag, lower case; "en" when unknown. */
export function bootstrapLocale(language: string | null | undefined): string {
  const primary = (language ?? '').replace(/_/g, '-').split('-')[0].trim().toLowerCase();
  return /^[a-z]{2,3}$/.test(primary) ? primary : 'en';
}

const nonEmpty = (v: string | null | undefined): v is string => typeof v === 'string' && v.trim() !== '';

function adSettings(input: BootstrapInput): Record<string, unknown> {
  const s = input.signedIn;
  const out: Record<string, unknown> = {};
  const vanity = nonEmpty(input.vanityAddress) ? input.vanityAddress : nonEmpty(s?.vanity_address) ? s!.vanity_address : null;
  if (vanity) out.vanityAddress = vanity;
  if (input.adsEnabled !== undefined) out.adsEnabled = input.adsEnabled;
  else if (typeof s?.ads_enabled === 'boolean') out.adsEnabled = s.ads_enabled;
  if (input.adFormats && input.adFormats.length) out.adFormats = input.adFormats;
  else if (Array.isArray(s?.ad_formats) && s.ad_formats.length) out.adFormats = s.ad_formats;
  if (input.adMinIntervalMs !== undefined) out.adMinIntervalMs = input.adMinIntervalMs;
  else if (s?.ad_min_interval_ms !== undefined && s.ad_min_interval_ms !== null) out.adMinIntervalMs = s.ad_min_interval_ms;
  return out;
}

/** The bootstrap to send now, or null while a session is being opened (its answer sends one). */
export function buildBootstrap(input: BootstrapInput, pageOrigin: string): BootstrapPayload | null {
  const endpoint = input.endpoint ?? defaultEndpoint(pageOrigin);
  const common: Record<string, unknown> = {
    ...(input.studio ? { studio: true } : {}),
    ...adSettings(input),
    locale: input.locale,
    localeChosen: input.localeChosen,
    ...(input.build ? { build: input.build } : {}),
    ...(input.release !== null ? { release: input.release } : {}),
  };
  const s = input.signedIn;
  if (s) {
    const gameId = s.play_game_id || input.playGameId || s.game_id || input.gameId;
    return {
      endpoint,
      gameId: gameId ?? null,
      token: s.token,
      saveEndpoint: s.save_endpoint,
      saveToken: s.save_token,
      player: {
        korvel_user_id: s.player?.korvel_user_id,
        displayName: s.player?.display_name ?? '',
        isGuest: s.player?.is_guest ?? false,
      },
      ...common,
    };
  }
  if (input.pending) return null;
  const g = input.guest;
  if (g && nonEmpty(g.token) && nonEmpty(g.endpoint)) {
    const gameId = g.play_game_id || input.playGameId || input.gameId;
    return {
      endpoint,
      gameId: gameId ?? null,
      token: g.token,
      saveEndpoint: g.endpoint,
      saveToken: g.token,
      player: {
        ...(g.player?.id !== undefined && g.player.id !== null ? { id: g.player.id } : {}),
        displayName: g.player?.display_name ?? '',
        isGuest: true,
      },
      ...(g.multiplayer === true ? { multiplayer: true, roomEndpoint: g.endpoint, roomToken: g.token } : {}),
      ...common,
    };
  }
  return { endpoint, gameId: input.playGameId || input.gameId || null, offline: true, ...common };
}

const PLAY_TOKEN_SEGMENT = /\/_pt\/[^/]+/;

/** The source cut to what names a build: no query or fragment, no play-token segment, "/index.html" as "/". */
export function buildSourceKey(src: string): string {
  let out = src.split(/[?#]/)[0];
  out = out.replace(PLAY_TOKEN_SEGMENT, '');
  return out.replace(/\/index\.html$/, '/');
}

const escapeDots = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** The build id of a play-host source (12 to 64 hex digits, lower case), or null. */
export function buildIdOf(src: string | null | undefined, contentDomain: string = PLAY_CONTENT_DOMAIN): string | null {
  if (!src) return null;
  const key = buildSourceKey(src);
  const pattern = new RegExp(
    `^https?://play(?:-[a-z0-9]+)?\\.${escapeDots(contentDomain.toLowerCase())}(?::\\d+)?/[^/?#]+/([0-9a-fA-F]{12,64})/?$`,
  );
  const m = pattern.exec(key);
  return m ? m[1].toLowerCase() : null;
}

/** The release number sent with the build: only when the record's live build is the one in the frame. */
export function releaseOf(
  build: string | null,
  record: { live_release_number?: unknown; live_play_url?: string | null } | null | undefined,
  contentDomain?: string,
): number | null {
  if (!build || !record || typeof record.live_release_number !== 'number') return null;
  return buildIdOf(record.live_play_url, contentDomain) === build ? record.live_release_number : null;
}
