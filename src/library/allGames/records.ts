// The user's own game records as the older pages read them (`GET /games/`, `GET /games/{id}/`),
// and the facts the list and detail pages derive from them.
import { api, apiPath, readList, seg } from '../../lib/api';

export type RecordStatus = 'pending' | 'processing' | 'awaiting_input' | 'awaiting_approval' | 'completed' | 'failed';

export interface GameRecord {
  id: number;
  name: string;
  description?: string | null;
  status: RecordStatus | (string & {});
  download_url?: string | null;
  claude_session_id?: string | null;
  created_at?: string | null;
  completed_at?: string | null;
  template_details?: { name?: string } | null;
  customization?: Record<string, unknown> | null;
  user?: string | null;
  owner?: { username?: string; name?: string } | null;
  is_owner?: boolean;
  visibility?: string | null;
  slug?: string | null;
  organization?: { name?: string } | null;
  platform_tier?: string | null;
  play_url?: string | null;
  cover_url?: string | null;
  poster_url?: string | null;
}

export const fetchGames = async (): Promise<GameRecord[]> => readList<GameRecord>(await api.get('/games/', { params: { page_size: 50 } }));
export const fetchGame = async (id: number): Promise<GameRecord> => api.get<GameRecord>(apiPath`/games/${seg.id(id)}/`);
export const renameGame = (id: number, name: string) => api.patch(apiPath`/games/${seg.id(id)}/`, { name });
export const removeGame = (id: number) => api.delete(apiPath`/games/${seg.id(id)}/`);

export const STATUS_FILTERS = ['all', 'completed', 'processing', 'pending'] as const;
export type StatusFilter = (typeof STATUS_FILTERS)[number];

export const filterGames = (games: readonly GameRecord[], filter: StatusFilter) =>
  filter === 'all' ? [...games] : games.filter((g) => g.status === filter);

const KNOWN = new Set(['pending', 'processing', 'awaiting_input', 'awaiting_approval', 'completed', 'failed']);
/** The status the detail page shows: an unknown one reads as pending. */
export const detailStatus = (status: string): RecordStatus => (KNOWN.has(status) ? (status as RecordStatus) : 'pending');

export const inProgress = (g: Pick<GameRecord, 'status'>) => ['processing', 'awaiting_input', 'awaiting_approval'].includes(g.status);

/** A game can be played: a desktop game, or one with a play address. */
export const playable = (g: Pick<GameRecord, 'platform_tier' | 'play_url'>) => g.platform_tier === 'desktop' || !!g.play_url;

/** The store page of a published slugged game, else its play path; only in-app paths are followed. */
export function storeOrPlay(g: Pick<GameRecord, 'visibility' | 'slug' | 'play_url' | 'id'>): string {
  if (g.visibility === 'published' && g.slug) return `/game/${encodeURIComponent(g.slug)}`;
  return typeof g.play_url === 'string' && g.play_url.startsWith('/') && !g.play_url.startsWith('//') ? g.play_url : `/play/${g.id}`;
}

/** Where the picture leads: the studio while building or when there is nothing to play, else the game. */
export function pictureTarget(g: GameRecord): string {
  if (inProgress(g) || (g.status === 'completed' && !playable(g))) return `/studio/${g.id}`;
  if (g.slug) return `/game/${encodeURIComponent(g.slug)}`;
  return storeOrPlay(g);
}

/** The viewer may edit: they own the game, or it belongs to no organization. */
export const mayEdit = (g: GameRecord, viewer: string | undefined) => g.user === viewer || !g.organization;

/** The customization besides its prompt, as indented JSON, when there is any. */
export function extraSettings(customization: GameRecord['customization']): string | null {
  if (!customization || Object.keys(customization).length <= 1) return null;
  const { prompt: _prompt, ...rest } = customization;
  return JSON.stringify(rest, null, 2);
}

/** A rename is allowed when the trimmed text is not empty and differs from the name. */
export const canRename = (text: string, current: string) => text.trim() !== '' && text !== current && text.trim() !== current;
