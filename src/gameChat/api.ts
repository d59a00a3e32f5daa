// The chat calls of the API server, by room reference (a game's public id).
import { api, apiPath, seg } from '../lib/api';
import { readMessage, readRoom, type ChatMessage, type ChatRoom } from './model';

export interface HistoryPage {
  messages: ChatMessage[];
  hasMore: boolean;
  room: ChatRoom | null;
}

export interface ChatApi {
  history(ref: string, before?: number): Promise<HistoryPage>;
  send(ref: string, body: string): Promise<ChatMessage | null>;
  remove(id: number): Promise<void>;
  ticket(ref: string): Promise<{ ws_url?: unknown; ticket?: unknown }>;
  setEnabled(ref: string, enabled: boolean): Promise<ChatRoom | null>;
}

export const HISTORY_PAGE = 50;

export const chatApi: ChatApi = {
  async history(ref, before) {
    const answer = await api.get<{ results?: unknown; has_more?: unknown; room?: unknown }>(apiPath`/play/games/${seg.token(ref)}/chat/`, {
      params: before === undefined ? { limit: HISTORY_PAGE } : { before, limit: HISTORY_PAGE },
    });
    const rows = Array.isArray(answer?.results) ? answer.results : [];
    return {
      messages: rows.map(readMessage).filter((m): m is ChatMessage => m !== null),
      hasMore: answer?.has_more === true,
      room: readRoom(answer?.room),
    };
  },
  async send(ref, body) {
    return readMessage(await api.post(apiPath`/play/games/${seg.token(ref)}/chat/`, { body }));
  },
  async remove(id) {
    await api.delete(apiPath`/play/chat/messages/${seg.id(id)}/`);
  },
  ticket: (ref) => api.post(apiPath`/play/games/${seg.token(ref)}/chat/ticket/`),
  async setEnabled(ref, enabled) {
    return readRoom(await api.patch(apiPath`/play/games/${seg.token(ref)}/chat/settings/`, { enabled }));
  },
};
