// The user's other games a prompt can borrow code or art from: which of them may be
// picked, how the picker's search matches, and how each one is named.
import type { ApiClient } from '../../lib/api/client';
import { allowedUserLink } from '../../components/kit/safeUrl';

export const MAX_REFERENCE_GAMES = 2;
/** Games stored anywhere else cannot be read by the agent of this game. */
const READABLE_BACKEND = 'spaces_v3';

export interface ReferenceGame {
  id: number;
  name: string;
  thumbnail: string | null;
}

/** A row of the user's game list, as loosely as the server sends it. */
export interface OwnGame {
  id: number;
  name?: string | null;
  engine_game_name?: string | null;
  engine_kind?: string | null;
  organization?: { id?: number | null } | null;
  storage_backend?: string | null;
  [field: string]: unknown;
}

export interface PickerScope {
  gameId: number;
  organizationId: number | null;
}

const orgOf = (g: { organization?: { id?: number | null } | null }) => g.organization?.id ?? null;

/** The games that can be attached to a prompt of the game in scope. */
export function pickableGames(list: readonly OwnGame[], scope: PickerScope): OwnGame[] {
  return list.filter(
    (g) =>
      g.id !== scope.gameId &&
      orgOf(g) === scope.organizationId &&
      Boolean(g.engine_game_name) &&
      (g.storage_backend == null || g.storage_backend === READABLE_BACKEND),
  );
}

export const gameLabel = (g: OwnGame): string => g.name || g.engine_game_name || String(g.id);

/** Every typed word must appear in the name, in any case. */
export function matchesSearch(name: string, query: string): boolean {
  const hay = name.toLowerCase();
  return query
    .toLowerCase()
    .split(/\s+/)
    .filter(Boolean)
    .every((word) => hay.includes(word));
}

const THUMB_FIELDS = ['thumbnail_url', 'icon_image_url', 'title_poster_sm_url', 'cover_image_url'] as const;

export function thumbnailOf(g: OwnGame): string | null {
  for (const field of THUMB_FIELDS) {
    const url = typeof g[field] === 'string' ? allowedUserLink(g[field] as string) : null;
    if (url) return url;
  }
  return null;
}

export const asReference = (g: OwnGame): ReferenceGame => ({ id: g.id, name: gameLabel(g), thumbnail: thumbnailOf(g) });

/** Reference games given back with a returned prompt; anything malformed is left out. */
export function restoredReferences(value: unknown): ReferenceGame[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter(
      (v): v is { id: number; name?: unknown; thumbnail?: unknown } =>
        !!v && typeof v === 'object' && Number.isInteger((v as { id?: unknown }).id),
    )
    .slice(0, MAX_REFERENCE_GAMES)
    .map((v) => ({
      id: v.id,
      name: typeof v.name === 'string' ? v.name : String(v.id),
      thumbnail: typeof v.thumbnail === 'string' ? allowedUserLink(v.thumbnail) : null,
    }));
}

/** Per user, so another account signing in never sees these; under "games" for the game events. */
export const referencePickerKey = (userId: number | null) => ['games', 'reference-picker', userId] as const;

/** The user's own games, newest first (one page is plenty for a picker). */
export async function fetchOwnGames(api: ApiClient): Promise<OwnGame[]> {
  const answer = await api.get<{ results?: unknown }>('/games/', { params: { ordering: '-updated_at', page_size: 50 } });
  const rows = Array.isArray(answer?.results) ? answer.results : [];
  return rows.filter((g): g is OwnGame => !!g && typeof g === 'object' && Number.isInteger((g as { id?: unknown }).id));
}
