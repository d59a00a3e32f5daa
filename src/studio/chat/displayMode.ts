// The studio's display mode follows the user's developer mode: a user who never chose
// sees the advanced mode.
import type { User } from '../../auth/session';

export type DisplayMode = 'advanced' | 'simple';

export function isDeveloperMode(user: User | null | undefined): boolean {
  return user?.developer_mode !== false;
}

export const displayModeOf = (developer: boolean): DisplayMode => (developer ? 'advanced' : 'simple');
