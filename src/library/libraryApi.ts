// The saved reads and the toggles of the library and the saved page, through the one client.
import { api, apiPath, readList, seg } from '../lib/api';
import { bodyOf } from '../lib/api/errors';
import { nextCursor, pinnedAfter, type CreatorGame } from './rules';

export interface SavedCreator {
  username: string;
  display_name?: string | null;
  avatar_url?: string | null;
  games_count?: number;
  is_following?: boolean;
}

export interface RecentRow {
  game: CreatorGame & { user?: string; genre?: string | null; public_id?: string | null };
  last_played_at: string | null;
  total_seconds: number;
  playing_now: number;
  updated_since_last_play: boolean;
  favorited: boolean;
}

export interface FavoriteRow {
  game: CreatorGame & { user?: string; public_id?: string | null };
  saved_at: string | null;
}

export interface SavedPage<T> {
  results: T[];
  next: string | null;
}

export interface Following {
  creators: SavedCreator[];
  new_games: (CreatorGame & { user?: string; published_at: string | null })[];
}

const isObj = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

async function savedPage<T>(path: string, cursor: string | null): Promise<SavedPage<T>> {
  const body = await api.get<unknown>(path, { params: cursor ? { cursor } : {} });
  return { results: readList<T>(body), next: isObj(body) ? nextCursor(body.next) : null };
}

export const fetchRecent = (cursor: string | null) => savedPage<RecentRow>('/me/saved/recent/', cursor);
export const fetchFavorites = (cursor: string | null) => savedPage<FavoriteRow>('/me/saved/favorites/', cursor);

export async function fetchFollowing(): Promise<Following> {
  const body = await api.get<unknown>('/me/saved/following/');
  return {
    creators: isObj(body) && Array.isArray(body.creators) ? (body.creators as SavedCreator[]) : [],
    new_games: isObj(body) && Array.isArray(body.new_games) ? (body.new_games as Following['new_games']) : [],
  };
}

/**
 * The favourite and follow calls are toggles: to reach a wanted state the toggle is sent,
 * and sent once more when the answer is not that state.
 */
async function toggleTo(send: () => Promise<unknown>, field: string, wanted: boolean): Promise<boolean> {
  const read = (body: unknown) => isObj(body) && body[field] === true;
  const first = read(await send());
  if (first === wanted) return first;
  return read(await send());
}

export const setFavorite = (gameId: number, wanted: boolean) =>
  toggleTo(() => api.post(apiPath`/games/${seg.id(gameId)}/favorite/`), 'is_favorited', wanted);

export const setFollowing = (username: string, wanted: boolean) =>
  toggleTo(() => api.post(apiPath`/games/users/${seg.username(username)}/follow/`), 'is_following', wanted);

export async function fetchPinnedIds(): Promise<number[]> {
  const body = await api.get<unknown>('/games/my-pinned/');
  const rows = isObj(body) && Array.isArray(body.pinned_games) ? body.pinned_games : [];
  return rows.map((r) => (isObj(r) && isObj(r.game) ? Number(r.game.id) : NaN)).filter((n) => Number.isSafeInteger(n));
}

export class PinLimitError extends Error {
  constructor() {
    super('pin limit reached');
    this.name = 'PinLimitError';
  }
}

export async function setPinned(gameId: number, pin: boolean): Promise<void> {
  const current = await fetchPinnedIds();
  try {
    await api.post('/games/my-pinned/', { game_ids: pinnedAfter(current, gameId, pin) });
  } catch (error) {
    const text = JSON.stringify(bodyOf(error));
    if (/maximum/i.test(text)) throw new PinLimitError();
    throw error;
  }
}

export const deleteGame = (gameId: number) => api.delete(apiPath`/games/${seg.id(gameId)}/`);
