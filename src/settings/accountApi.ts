// The account's calls to the users API, and the notification preferences query.
// Bodies that hold passwords go straight to the client: nothing here logs or reports
// them, and failures are read for their field errors only.
import { useQuery } from '@tanstack/react-query';
import { api, apiPath, seg } from '../lib/api';
import { isValidUsername } from './validation';
import { readPrefs, type NotificationPrefs, type PrefsChange } from './notificationPrefs';

export const PREFS_KEY = ['signed-in', 'notification-preferences'] as const;
export const CHAT_ROOMS_KEY = ['signed-in', 'settings', 'chat-rooms'] as const;

export class UsernameRefusedError extends Error {
  constructor() {
    super('username refused before the availability check');
    this.name = 'UsernameRefusedError';
  }
}

/** A username reaches the path only once it passes the username rule and the segment check. */
export async function checkUsername(name: string): Promise<boolean | null> {
  if (!isValidUsername(name)) throw new UsernameRefusedError();
  const answer = await api.get<{ available?: unknown }>(apiPath`/users/check-username/${seg.username(name)}/`);
  return typeof answer?.available === 'boolean' ? answer.available : null;
}

export const updateProfile = (change: { username: string } | { ads_enabled: boolean } | { show_plays_to_creators: boolean }) =>
  api.patch(apiPath`/users/update-profile/`, change);

export const saveProfile = (change: { display_name: string; bio: string }) => api.patch(apiPath`/users/me/`, change);

export const changePassword = (body: { old_password: string; new_password1: string; new_password2: string }) =>
  api.post(apiPath`/auth/password/change/`, body);

export const setPassword = (newPassword: string) => api.post(apiPath`/users/set-password/`, { new_password: newPassword });

export const deleteAccount = () => api.post(apiPath`/users/delete-account/`, { confirm: true });

export type EnginePreference = 'web' | 'godot' | null;
export const saveEnginePreference = (engine: EnginePreference) =>
  api.patch(apiPath`/users/engine-preference/`, { engine_preference: engine });

export const fetchPrefs = async (): Promise<NotificationPrefs> => readPrefs(await api.get(apiPath`/users/notification-preferences/`));
export const savePrefs = (change: PrefsChange) => api.patch(apiPath`/users/notification-preferences/`, change);

export function usePrefs() {
  return useQuery({ queryKey: PREFS_KEY, queryFn: fetchPrefs, staleTime: 60_000 });
}

export interface ChatRoom {
  room_id: string | number;
  enabled: boolean;
  game: { id?: number; name: string; poster_url?: string | null };
}

export function useChatRooms() {
  return useQuery({
    queryKey: CHAT_ROOMS_KEY,
    queryFn: async () => {
      const answer = await api.get<unknown>(apiPath`/chat/rooms/mine/`, { params: { limit: 50 } });
      const rooms = Array.isArray(answer) ? answer : ((answer as { rooms?: unknown } | null)?.rooms ?? []);
      return (Array.isArray(rooms) ? rooms : []) as ChatRoom[];
    },
    staleTime: 60_000,
    retry: false,
  });
}
