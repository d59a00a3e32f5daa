// The canonical address of a player page: an old integer-id link or a renamed slug is
// rewritten in place through the router (no reload, no stale location), and the head
// announces the canonical address and a short description.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { useOwnCanonical } from '../lib/head/canonicalOwner';
import { productEvent } from '../lib/telemetry';
import { metaDescription } from './metadata';
import { canonicalStoreAddress, isValidSlug, rewriteSlugPath, rewriteSurfacePath, vanityOrigin } from './paths';
import { playUrlOf } from './playUrl';
import type { PublicGame } from './publicGame';

export const publicGameKey = (ref: string | null) => ['public-game', ref] as const;

/** The path to replace the current one with, or null when it is already canonical. */
export function canonicalRewrite(
  game: PublicGame,
  ref: string,
  surface: string,
  pathname: string,
): { path: string; ref: string; legacy: boolean } | null {
  if (ref.startsWith('slug:')) {
    const routeSlug = ref.slice(5);
    if (surface !== 'play' || !isValidSlug(game.slug) || game.slug === routeSlug) return null;
    const path = rewriteSlugPath(pathname, routeSlug, game.slug);
    return path ? { path, ref: `slug:${game.slug}`, legacy: false } : null;
  }
  if (game.resolved_via_legacy_numeric_id !== true || !game.public_id || game.public_id === ref) return null;
  const path = rewriteSurfacePath(pathname, surface, ref, game.public_id);
  return path ? { path, ref: game.public_id, legacy: true } : null;
}

export function useCanonicalRedirect(game: PublicGame | undefined, ref: string | null, surface: string): void {
  const location = useLocation();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const reported = useRef<string | null>(null);
  useEffect(() => {
    if (!game || !ref || playUrlOf(game) === null) return;
    const rewrite = canonicalRewrite(game, ref, surface, location.pathname);
    if (!rewrite) return;
    if (rewrite.legacy && reported.current !== ref) {
      reported.current = ref;
      productEvent('Legacy Public Game Link Used', { surface, ref, canonical_public_id: game.public_id });
    }
    // The record is already here: the rewritten address must not fetch it again.
    queryClient.setQueryData(publicGameKey(rewrite.ref), game);
    navigate(`${rewrite.path}${location.search}${location.hash}`, { replace: true, state: location.state, preventScrollReset: true });
  }, [game, ref, surface, location, navigate, queryClient]);
}

/** The page address with its last /<surface>/<ref> pair pointing at the public id. */
function rewrittenPageAddress(game: PublicGame, ref: string | null, surface: string): string {
  const { protocol, host, pathname } = window.location;
  const path = ref && game.public_id ? (rewriteSurfacePath(pathname, surface, ref, game.public_id) ?? pathname) : pathname;
  return `${protocol}//${host}${path}`;
}

export function PlayerHead({
  game,
  surface,
  routeRef,
  canonicalUrl,
  ogUrl,
}: {
  game: PublicGame;
  surface: string;
  routeRef: string | null;
  canonicalUrl?: string;
  ogUrl?: string;
}) {
  const { pathname } = useLocation();
  useOwnCanonical();
  const page = rewrittenPageAddress(game, routeRef, surface);
  const canonical = canonicalUrl ?? canonicalStoreAddress(game, pathname) ?? page;
  const og = ogUrl ?? vanityOrigin(game) ?? page;
  return (
    <>
      <link rel="canonical" href={canonical} />
      <meta property="og:url" content={og} data-share-url="true" />
      <meta name="description" content={metaDescription(game)} />
    </>
  );
}
