// How the game overview reads a game: live or new, what its store page still lacks, where
// finishing it starts, and the link people open.

export interface OverviewGame {
  id?: number;
  name?: string;
  visibility?: string | null;
  players_total?: number | null;
  address?: string | null;
  store_url?: string | null;
  play_url?: string | null;
  poster_url?: string | null;
  cover_url?: string | null;
}

export interface StoreFields {
  description?: unknown;
  tagline?: unknown;
  poster_image?: unknown;
  classified_category?: unknown;
  download_url?: unknown;
}

export type StoreCheck = 'description' | 'tagline' | 'poster' | 'category';

const filled = (v: unknown) => (typeof v === 'string' ? v.trim() !== '' : v !== null && v !== undefined && v !== false);

/** The store page's checks that fail, in their order. */
export function failingChecks(fields: StoreFields | null | undefined): StoreCheck[] {
  const f = fields ?? {};
  const out: StoreCheck[] = [];
  if (!filled(f.description)) out.push('description');
  if (!filled(f.tagline)) out.push('tagline');
  if (!filled(f.poster_image)) out.push('poster');
  if (!filled(f.classified_category)) out.push('category');
  return out;
}

/** A missing poster alone is finished in media; anything else starts at the information page. */
export const finishSection = (failing: readonly StoreCheck[]): 'media' | 'information' =>
  failing.length === 1 && failing[0] === 'poster' ? 'media' : 'information';

const finite = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export const isPublished = (game: OverviewGame | null | undefined) => game?.visibility === 'published' || game?.visibility === 'public';

/** Live once published or played this week or ever; new otherwise. */
export function overviewState(game: OverviewGame | null | undefined, weekPlayers: unknown): 'live' | 'new' {
  if (isPublished(game)) return 'live';
  return finite(weekPlayers) > 0 || finite(game?.players_total) > 0 ? 'live' : 'new';
}

/** The game's link: its own address when published, else its store page or play address made absolute (its play page when it has neither); shown without scheme or trailing slash. */
export function gameLink(game: OverviewGame | null | undefined, siteOrigin: string): { href: string; shown: string } | null {
  // Without a store page or play address, the game's play page on this site.
  const raw = (isPublished(game) && game?.address) || game?.store_url || game?.play_url || (game?.id ? `/play/${game.id}` : null);
  if (!raw) return null;
  let url: URL;
  try {
    url = new URL(raw, siteOrigin);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') return null;
  const href = url.toString();
  return { href, shown: href.replace(/^https?:\/\//, '').replace(/\/$/, '') };
}

/** A store page path of this site only (absolute links elsewhere are not opened from here). */
export function storePath(game: OverviewGame | null | undefined): string | null {
  const s = game?.store_url;
  return typeof s === 'string' && /^\/(?!\/)/.test(s) ? s : null;
}
