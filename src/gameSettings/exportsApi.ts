// Export jobs: the list of a game, a start, the download link, and the room switch of
// the game's player chat.
import { api } from '../lib/api';
import { apiPath, seg } from '../lib/api/apiPath';
import { listOf } from './api';

export type ExportFormat = 'macos' | 'windows' | 'web' | 'code';
export type ExportStatus = 'queued' | 'building' | 'uploading' | 'ready' | 'failed' | 'cancelled' | 'expired';

export interface ExportJob {
  id: number;
  format: ExportFormat;
  status: ExportStatus;
  progress_percent: number;
  current_step: string | null;
  artifact_size_bytes: number | null;
  is_expired: boolean;
  is_terminal: boolean;
  created_at?: string;
  completed_at: string | null;
  error_message: string | null;
}

export const exportsKey = (gameId: number) => ['gameExports', gameId] as const;

export const fetchExports = async (gameId: number) => listOf<ExportJob>(await api.get(apiPath`/games/${seg.id(gameId)}/exports/`));
export const startExport = (gameId: number, format: ExportFormat, forceRebuild: boolean) =>
  api.post<ExportJob>(apiPath`/games/${seg.id(gameId)}/exports/`, { format, force_rebuild: forceRebuild });
export const presignExport = (exportId: number) => api.get<{ url: string }>(apiPath`/games/exports/${seg.id(exportId)}/presign/`);

export interface ChatRoom {
  enabled: boolean;
}
export const chatRoomKey = (roomId: string) => ['game-chat-room', roomId] as const;
export async function fetchChatRoom(roomId: string): Promise<ChatRoom> {
  const answer = await api.optionalGet<{ room?: ChatRoom }>(apiPath`/play/games/${seg.slug(roomId)}/chat/`, { params: { limit: 1 } });
  return { enabled: Boolean(answer.room?.enabled) };
}
export const setChatEnabled = (roomId: string, enabled: boolean) =>
  api.patch<ChatRoom>(apiPath`/play/games/${seg.slug(roomId)}/chat/settings/`, { enabled });
