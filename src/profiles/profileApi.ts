// The profile reads and writes, through the one client.
import { api, apiPath, readList, seg } from '../lib/api';
import { normaliseProfile, type Profile, type ProfileGame, type ProfileLink } from './profile';

export interface PersonRow {
  username: string;
  profile_picture?: string | null;
  games_count?: number;
}

const isObj = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

export const fetchProfile = async (username: string): Promise<Profile> =>
  normaliseProfile(await api.get(apiPath`/games/users/${seg.username(username)}/`));

export const fetchUserGames = async (username: string, sort: string): Promise<ProfileGame[]> =>
  readList<ProfileGame>(await api.get(apiPath`/games/users/${seg.username(username)}/games/`, { params: { sort, limit: 100 } }));

export async function fetchPeople(username: string, which: 'followers' | 'following'): Promise<PersonRow[]> {
  const body = await api.get<unknown>(
    which === 'followers'
      ? apiPath`/games/users/${seg.username(username)}/followers/`
      : apiPath`/games/users/${seg.username(username)}/following/`,
    { params: { limit: 100 } },
  );
  return isObj(body) && Array.isArray(body.users) ? (body.users as PersonRow[]) : [];
}

export async function fetchBlocked(): Promise<string[]> {
  const body = await api.get<unknown>('/games/users/blocked/');
  const users = isObj(body) && Array.isArray(body.users) ? body.users : [];
  return users.map((u) => (isObj(u) ? String(u.username ?? '') : '')).filter(Boolean);
}

export interface FollowAnswer {
  is_following: boolean;
  follower_count?: number;
}

export async function toggleFollow(username: string): Promise<FollowAnswer> {
  const body = await api.post<unknown>(apiPath`/games/users/${seg.username(username)}/follow/`);
  return {
    is_following: isObj(body) && body.is_following === true,
    ...(isObj(body) && typeof body.follower_count === 'number' ? { follower_count: body.follower_count } : {}),
  };
}

/** The block call is a toggle; it is sent once more when the first answer is not the wanted state. */
export async function setBlocked(username: string, wanted: boolean): Promise<boolean> {
  const send = async () => {
    const body = await api.post<unknown>(apiPath`/games/users/${seg.username(username)}/block/`);
    return isObj(body) && body.is_blocked === true;
  };
  const first = await send();
  return first === wanted ? first : send();
}

export const saveProfile = (body: { display_name: string; bio: string; links: ProfileLink[] }) => api.patch<unknown>('/users/me/', body);

export function uploadPicture(file: File) {
  const form = new FormData();
  form.append('image', file);
  return api.post<unknown>('/users/upload-profile-picture/', form);
}
