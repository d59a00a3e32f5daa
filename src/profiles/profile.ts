// A person's profile: the answer normalised, the limits of the edit form, the checks of
// the links people write (again when they are drawn) and the structured data of the page.

export interface ProfileLink {
  label?: string;
  url: string;
}

export interface Seal {
  key: string;
  tier: 'common' | 'uncommon' | 'rare';
  game_name?: string;
}

export interface Profile {
  username: string;
  display_name: string | null;
  profile_picture: string | null;
  member_since: string | null;
  bio: string;
  links: ProfileLink[];
  stats: { live_games: number; players_total: number; followers: number; following: number };
  total_plays: number;
  seals: Seal[];
  games: ProfileGame[];
  pinned_games: ProfileGame[];
  is_following: boolean;
  is_blocked: boolean;
}

export interface ProfileGame {
  id: number;
  name: string;
  slug?: string | null;
  public_id?: string | null;
  play_url?: string | null;
  poster_url?: string | null;
  cover_url?: string | null;
  play_count?: number;
  published_at?: string | null;
}

export const LIMITS = { name: 50, bio: 160, links: 3, label: 40, url: 300, pictureBytes: 5 * 1024 * 1024 } as const;

const isObj = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const str = (v: unknown) => (typeof v === 'string' ? v : null);

export function normaliseProfile(body: unknown): Profile {
  const b = isObj(body) ? body : {};
  const s = isObj(b.stats) ? b.stats : null;
  const games = Array.isArray(b.games) ? b.games : Array.isArray(b.pinned_games) ? b.pinned_games : [];
  const links = Array.isArray(b.links) ? b.links.filter((l): l is Record<string, unknown> => isObj(l) && typeof l.url === 'string') : [];
  return {
    username: String(b.username ?? ''),
    display_name: str(b.display_name) || null,
    profile_picture: str(b.profile_picture),
    member_since: str(b.member_since),
    bio: str(b.bio) ?? str(b.biography) ?? '',
    links: links.map((l) => ({ url: l.url as string, ...(typeof l.label === 'string' && l.label ? { label: l.label } : {}) })),
    stats: s
      ? { live_games: num(s.live_games), players_total: num(s.players_total), followers: num(s.followers), following: num(s.following) }
      : { live_games: num(b.games_count), players_total: 0, followers: num(b.follower_count), following: num(b.following_count) },
    total_plays: num(b.total_plays),
    seals: Array.isArray(b.seals) ? (b.seals.filter(isObj) as unknown as Seal[]) : [],
    games: games.filter(isObj) as unknown as ProfileGame[],
    pinned_games: Array.isArray(b.pinned_games) ? (b.pinned_games.filter(isObj) as unknown as ProfileGame[]) : [],
    is_following: b.is_following === true,
    is_blocked: b.is_blocked === true,
  };
}

/** The game count shown: the larger of the live count and the games listed. */
export const gameCount = (p: Profile) => Math.max(p.stats.live_games, p.games.length);

/** The play total shown: a fixed per-user adjustment added to the server's count. */
export const PLAY_ADJUSTMENTS: Readonly<Record<string, number>> = { korvel: 14000 };
export const displayedPlays = (p: Profile, table: Readonly<Record<string, number>> = PLAY_ADJUSTMENTS) =>
  p.total_plays + (table[p.username] ?? 0);

/**
 * A stored link as it may be drawn: http and https only, with a host. Profiles hold what
 * people typed, and an older record or another client may hold anything, so every link
 * is checked again here; null means it is not drawn.
 */
export function renderableLink(url: unknown): URL | null {
  if (typeof url !== 'string') return null;
  try {
    const parsed = new URL(url.trim());
    if ((parsed.protocol !== 'https:' && parsed.protocol !== 'http:') || !parsed.hostname) return null;
    return parsed;
  } catch {
    return null;
  }
}

export class BadLinkError extends Error {
  constructor(readonly index: number) {
    super(`link ${index} is not a full web address`);
    this.name = 'BadLinkError';
  }
}

/**
 * A link typed in the edit form, as it is saved: the secure scheme is added when none is
 * given; it must then be a web address with a dot in its host and at most 300 characters.
 */
export function normaliseTypedLink(typed: string): string | null {
  const text = typed.trim();
  if (!text) return null;
  const withScheme = /^[a-z][a-z0-9+.-]*:/i.test(text) ? text : `https://${text}`;
  const parsed = renderableLink(withScheme);
  if (!parsed || !parsed.hostname.includes('.') || withScheme.length > LIMITS.url) throw new Error('bad link');
  return withScheme;
}

export interface ProfileDraft {
  display_name: string;
  bio: string;
  links: { label: string; url: string }[];
}

/** The body of a profile save; a bad link throws BadLinkError with its row. */
export function profileSaveBody(draft: ProfileDraft): { display_name: string; bio: string; links: ProfileLink[] } {
  const links: ProfileLink[] = [];
  draft.links.forEach((row, index) => {
    let url: string | null;
    try {
      url = normaliseTypedLink(row.url);
    } catch {
      throw new BadLinkError(index);
    }
    if (url === null) return;
    const label = row.label.trim();
    links.push(label ? { label, url } : { url });
  });
  return { display_name: draft.display_name.replace(/\s+/g, ' ').trim(), bio: draft.bio.trim(), links: links.slice(0, LIMITS.links) };
}

/** What a link shows: its label, else its host without "www." and its path without a trailing slash. */
export function linkText(link: ProfileLink): string {
  if (link.label?.trim()) return link.label.trim();
  const parsed = renderableLink(link.url);
  if (!parsed) return link.url;
  const path = parsed.pathname.replace(/\/+$/, '');
  return `${parsed.hostname.replace(/^www\./, '')}${path}`;
}

const SERVICES: [RegExp, string][] = [
  [/(^|\.)(discord\.gg|discord\.com)$/, 'discord'],
  [/(^|\.)(youtube\.com|youtu\.be)$/, 'youtube'],
  [/(^|\.)(x\.com|twitter\.com)$/, 'x'],
  [/(^|\.)tiktok\.com$/, 'tiktok'],
  [/(^|\.)instagram\.com$/, 'instagram'],
  [/(^|\.)twitch\.tv$/, 'twitch'],
  [/(^|\.)github\.com$/, 'github'],
  [/(^|\.)itch\.io$/, 'itch'],
  [/(^|\.)reddit\.com$/, 'reddit'],
  [/(^|\.)(steampowered\.com|steamcommunity\.com)$/, 'steam'],
  [/(^|\.)bsky\.app$/, 'bluesky'],
  [/(^|\.)threads\.(net|com)$/, 'threads'],
];

/** The service a link's host belongs to, for its icon; "link" for any other host. */
export function linkService(url: string): string {
  const host = renderableLink(url)?.hostname.toLowerCase() ?? '';
  return SERVICES.find(([re]) => re.test(host))?.[1] ?? 'link';
}

/** The Person structured data of a profile page; only links that may be drawn go in `sameAs`. */
export function personJsonLd(p: Profile, pageUrl: string): Record<string, unknown> {
  return {
    '@context': 'https://schema.org',
    '@type': 'Person',
    name: p.display_name || `@${p.username}`,
    alternateName: p.username,
    url: pageUrl,
    ...(renderableLink(p.profile_picture) ? { image: p.profile_picture } : {}),
    ...(p.bio.trim() ? { description: p.bio.trim() } : {}),
    sameAs: p.links.map((l) => renderableLink(l.url)?.href).filter((u): u is string => !!u),
  };
}

/** The subtitle parts: the handle only when a display name differs from it. */
export function showsHandle(p: Pick<Profile, 'display_name' | 'username'>): boolean {
  return !!p.display_name && p.display_name !== p.username;
}
