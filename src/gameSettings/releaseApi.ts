// What players get: the owner's release record, publishing and the release mode; and
// the profile's pinned games.
import { api } from '../lib/api';
import { apiPath, seg } from '../lib/api/apiPath';

export type ReleaseMode = 'auto' | 'manual';

export interface Release {
  number: number;
  published_at: string;
  notes: string[];
  is_live: boolean;
  notes_status: 'pending' | 'ready';
}

export interface ReleaseRecord {
  release_mode: ReleaseMode;
  live_release_number: number | null;
  has_unpublished_changes: boolean;
  releases: Release[];
}

export const releasesKey = (gameId: number) => ['game-releases', gameId] as const;
export const pinnedKey = ['my-pinned'] as const;

export const fetchReleases = (gameId: number) => api.get<ReleaseRecord>(apiPath`/games/${seg.id(gameId)}/releases/`);
export const publishRelease = (gameId: number) => api.post<ReleaseRecord>(apiPath`/games/${seg.id(gameId)}/releases/`, {});
export const makeReleaseLive = (gameId: number, number: number) =>
  api.post<ReleaseRecord>(apiPath`/games/${seg.id(gameId)}/releases/${seg.id(number)}/make-live/`, {});
export const saveReleaseNotes = (gameId: number, number: number, notes: string[]) =>
  api.patch<ReleaseRecord>(apiPath`/games/${seg.id(gameId)}/releases/${seg.id(number)}/`, { notes });
export const setReleaseMode = (gameId: number, mode: ReleaseMode) =>
  api.patch<ReleaseRecord>(apiPath`/games/${seg.id(gameId)}/release-settings/`, { release_mode: mode });

export async function fetchPinned(): Promise<number[]> {
  const answer = await api.get<{ pinned_games?: { game?: { id?: unknown } }[] }>('/games/my-pinned/');
  return (answer.pinned_games ?? []).map((p) => Number(p.game?.id)).filter((id) => Number.isSafeInteger(id));
}
export const savePinned = (ids: number[]) => api.post('/games/my-pinned/', { game_ids: ids });
