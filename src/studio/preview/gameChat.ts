// Whether the studio offers the game's player chat beside the preview.
import { StorageKey } from '../../lib/storage/storageKeys';

export interface GameChatFields {
  public_id?: unknown;
  chat_enabled?: unknown;
  organization?: unknown;
}

/** Game chat on in the play features, a public id, chat not turned off, no organization. */
export function gameChatOffered(gameChatFeature: boolean, game: GameChatFields | null | undefined): boolean {
  if (!gameChatFeature || !game) return false;
  return typeof game.public_id === 'string' && game.public_id !== '' && game.chat_enabled !== false && !game.organization;
}

/** The drawer lies over the frame only, below the preview header (its height). */
export const PREVIEW_HEADER_PX = 40;

export const GAME_CHAT_DRAWER = { defaultWidth: 360, minWidth: 300, maxWidth: 560, storageKey: StorageKey.studioGameChatWidth } as const;
