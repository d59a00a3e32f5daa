// How a game is addressed: its play path, store path, own (vanity) origin, share
// address and canonical store address, and the rewrite of an old link to the current one.
import { SITE_ORIGIN } from '../lib/config/buildSettings';
import { DEFAULT_LANGUAGE, isLanguage } from '../lib/i18n/languages';
import { splitLanguagePath } from '../lib/i18n/paths';

export const SLUG_PATTERN = /^[A-Za-z0-9][A-Za-z0-9_-]*$/;

export interface GameAddressFields {
  id: number;
  public_id?: string | null;
  slug?: string | null;
  canonical_slug?: string | null;
  is_public?: boolean | null;
  visibility?: string | null;
  vanity_url?: string | null;
  storefront_url?: string | null;
}

export const isValidSlug = (slug: unknown): slug is string => typeof slug === 'string' && SLUG_PATTERN.test(slug);

/** Public by `is_public`, or by `visibility` "published" when `is_public` is absent. */
export function isPublicGame(game: GameAddressFields): boolean {
  if (typeof game.is_public === 'boolean') return game.is_public;
  return game.visibility === 'published';
}

export function playPath(game: GameAddressFields): string {
  if (isPublicGame(game) && isValidSlug(game.slug)) return `/game/${game.slug}/play`;
  return `/play/${encodeURIComponent(game.public_id || String(game.id))}`;
}

/** The slug of a store URL whose path is exactly /game/<slug> (a trailing "/" allowed). */
export function storefrontSlug(url: string | null | undefined): string | null {
  if (!url) return null;
  try {
    const m = /^\/game\/([^/]+)\/?$/.exec(new URL(url, SITE_ORIGIN).pathname);
    return m && isValidSlug(m[1]) ? m[1] : null;
  } catch {
    return null;
  }
}

export function storePath(game: GameAddressFields): string | null {
  if (isPublicGame(game) && isValidSlug(game.slug)) return `/game/${game.slug}`;
  const slug = storefrontSlug(game.storefront_url);
  return slug ? `/game/${slug}` : null;
}

export function vanityOrigin(game: Pick<GameAddressFields, 'vanity_url'>): string | null {
  if (!game.vanity_url) return null;
  try {
    const url = new URL(game.vanity_url);
    return url.protocol === 'https:' || url.protocol === 'http:' ? url.origin : null;
  } catch {
    return null;
  }
}

export function shareAddress(game: GameAddressFields, siteOrigin: string = SITE_ORIGIN): string {
  return vanityOrigin(game) ?? `${siteOrigin}${storePath(game) ?? playPath(game)}`;
}

/** The canonical store address of a public game, under the page's language; null when there is none. */
export function canonicalStoreAddress(game: GameAddressFields, pathname: string, siteOrigin: string = SITE_ORIGIN): string | null {
  if (game.is_public !== true) return null;
  const slug = [game.canonical_slug, game.slug].find(isValidSlug) ?? storefrontSlug(game.storefront_url);
  if (!slug) return null;
  const { language } = splitLanguagePath(pathname);
  const prefix = isLanguage(language) && language !== DEFAULT_LANGUAGE ? `/${language}` : '';
  return `${siteOrigin}${prefix}/game/${slug}`;
}

/** The route reference of a player page: "slug:<slug>" on the slug route, else the id parameter. */
export function routeReference(params: { slug?: string; gameId?: string }): string | null {
  if (params.slug !== undefined) return `slug:${params.slug}`;
  return params.gameId ?? null;
}

/**
 * Replaces the last "/<surface>/<ref>" pair of a path by "/<surface>/<next>"; null when
 * the path has no such pair.
 */
export function rewriteSurfacePath(pathname: string, surface: string, ref: string, next: string): string | null {
  const pair = `/${surface}/${encodeURIComponent(ref)}`;
  const at = pathname.lastIndexOf(pair);
  if (at < 0) return null;
  const after = pathname.slice(at + pair.length);
  if (after !== '' && !after.startsWith('/')) return null;
  return `${pathname.slice(0, at)}/${surface}/${encodeURIComponent(next)}${after}`;
}

/** Replaces "/game/<from>/play" by "/game/<to>/play"; null when the path has none. */
export function rewriteSlugPath(pathname: string, from: string, to: string): string | null {
  const pair = `/game/${from}/play`;
  const at = pathname.lastIndexOf(pair);
  if (at < 0 || !isValidSlug(to)) return null;
  return `${pathname.slice(0, at)}/game/${to}/play${pathname.slice(at + pair.length)}`;
}
