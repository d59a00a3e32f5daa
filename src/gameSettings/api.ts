// The game settings API family: the settings record and its saves, uploads, team and
// invitations, releases, pinned games, exports and the player chat switch. Every path
// is built from checked segments, so an id or token from the address never steers a
// request elsewhere.
import { api } from '../lib/api';
import { apiPath, seg } from '../lib/api/apiPath';
import { bodyOf } from '../lib/api/errors';

export type Visibility = 'draft' | 'private' | 'published';

export interface StorefrontTheme {
  color_theme: string;
  font_family: string;
  border_radius: string;
}

export interface Screenshot {
  id: number;
  image: string;
  caption?: string;
}

export const SOCIAL_NETWORKS = ['twitter', 'instagram', 'youtube', 'tiktok', 'twitch', 'reddit', 'discord'] as const;
export type SocialNetwork = (typeof SOCIAL_NETWORKS)[number];
export type SocialLinks = Record<SocialNetwork, string>;

export const IMAGE_FIELDS = ['poster_image', 'banner_image', 'cover_image', 'icon_image'] as const;
export type ImageField = (typeof IMAGE_FIELDS)[number] | 'custom_loading_logo';

export interface GameSettingsRecord {
  id: number;
  name: string;
  slug: string | null;
  public_id?: string | null;
  user?: string | null;
  organization: { id: number; name: string } | null;
  visibility: Visibility;
  description: string | null;
  tagline: string | null;
  classified_category: { id: number } | null;
  tags: { id: number }[];
  release_date: string | null;
  storefront_theme: StorefrontTheme | null;
  poster_image?: string | null;
  title_poster_url?: string | null;
  banner_image?: string | null;
  banner_image_url?: string | null;
  cover_image?: string | null;
  cover_image_url?: string | null;
  icon_image?: string | null;
  icon_image_url?: string | null;
  screenshots: Screenshot[];
  social_links: Partial<SocialLinks> | null;
  disable_watermark: boolean;
  custom_loading_logo?: string | null;
  appearance_rebuild_pending?: boolean;
  is_pinned?: boolean;
  chat_enabled?: boolean;
  download_url?: string | null;
  engine_kind?: string | null;
}

export interface Category {
  id: number;
  name: string;
  icon?: string;
}

export interface Tag {
  id: number;
  name: string;
  group?: string;
}

export const settingsKey = (gameId: number) => ['game-settings', gameId] as const;

const gamePath = (gameId: number) => apiPath`/games/${seg.id(gameId)}/`;

export const fetchGameSettings = (gameId: number) => api.get<GameSettingsRecord>(gamePath(gameId));
export const patchGame = (gameId: number, fields: Record<string, unknown>) => api.patch<GameSettingsRecord>(gamePath(gameId), fields);
export const deleteGame = (gameId: number) => api.delete(gamePath(gameId));

/** A list answer given either as {results} or as a bare array. */
export function listOf<T>(answer: unknown): T[] {
  if (Array.isArray(answer)) return answer as T[];
  const results = (answer as { results?: unknown } | null)?.results;
  return Array.isArray(results) ? (results as T[]) : [];
}

export const fetchCategories = async () => listOf<Category>(await api.get('/games/categories/'));
export const fetchTags = async () => listOf<Tag>(await api.get('/games/tags/'));

export function uploadImage(gameId: number, field: ImageField, file: File) {
  const form = new FormData();
  form.append(field, file);
  return api.patch<GameSettingsRecord>(gamePath(gameId), form);
}

export function addScreenshot(gameId: number, file: File) {
  const form = new FormData();
  form.append('image', file);
  return api.post<Screenshot>(apiPath`/games/${seg.id(gameId)}/screenshots/`, form);
}

export const removeScreenshot = (gameId: number, id: number) => api.delete(apiPath`/games/${seg.id(gameId)}/screenshots/${seg.id(id)}/`);
export const saveSocialLinks = (gameId: number, links: SocialLinks) => api.patch(apiPath`/games/${seg.id(gameId)}/social-links/`, links);

/** The text a server failure names, if any: `error`, else `message`, else `detail`. */
export function serverError(error: unknown): string | null {
  const body = bodyOf(error);
  for (const k of ['error', 'message', 'detail'] as const) {
    const v = body[k];
    if (typeof v === 'string' && v.trim()) return v;
  }
  return null;
}

/** The first error the server gave for one field. */
export function fieldError(error: unknown, field: string): string | null {
  const v = bodyOf(error)[field];
  if (Array.isArray(v) && typeof v[0] === 'string') return v[0];
  return typeof v === 'string' ? v : null;
}

export function serverCode(error: unknown): string | null {
  const code = bodyOf(error).code;
  return typeof code === 'string' ? code : null;
}
