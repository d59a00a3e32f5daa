// The public game record and how a player page fetches it.
import { isAxiosError } from 'axios';
import { api, apiPath, seg } from '../lib/api';
import { notFoundError } from '../lib/api/errors';
import type { GameAddressFields } from './paths';
import { isValidSlug } from './paths';
import type { PlayableGame } from './playUrl';

export interface PublicGame extends GameAddressFields, PlayableGame {
  id: number;
  name?: string | null;
  user?: string | null;
  user_profile_picture?: string | null;
  live_release_number?: number | null;
  orientation?: 'portrait' | 'landscape' | null;
  touch_controls?: boolean | null;
  chat_enabled?: boolean | null;
  organization?: unknown;
  comment_count?: number | null;
  favorite_count?: number | null;
  is_favorited?: boolean | null;
  status?: string | null;
  resolved_via_legacy_numeric_id?: boolean;
  tagline?: string | null;
  description?: string | null;
  playing_now?: number | null;
  analytics?: Record<string, unknown>;
}

/** The record by route reference: "slug:<slug>" or a public or integer id. */
export async function fetchPublicGame(ref: string): Promise<PublicGame> {
  if (ref.startsWith('slug:')) {
    const slug = ref.slice(5);
    if (!isValidSlug(slug)) {
      const error = notFoundError('invalid slug', 'ERR_BAD_PATH');
      if (isAxiosError(error) && error.response) error.response.data = { error: 'Game not found', may_require_sign_in: false };
      throw error;
    }
    return api.get<PublicGame>(apiPath`/games/public/slug/${seg.slug(slug)}/`, { quiet404: true });
  }
  return api.get<PublicGame>(apiPath`/games/public/${seg.token(ref)}/`, { quiet404: true });
}
