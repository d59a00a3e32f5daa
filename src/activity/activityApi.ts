// The activity feed's reads and read marks, through the one client.
import { api, apiPath, seg } from '../lib/api';
import { validRoomId, type ActivityItem, type FeedPage, type Filter, type Room } from './rules';

const isObj = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

export const PAGE_SIZE = 30;

export async function fetchFeedPage(filter: Filter, cursor: string | null): Promise<FeedPage> {
  const body = await api.get<unknown>('/activity/', { params: { filter, limit: PAGE_SIZE, ...(cursor ? { cursor } : {}) } });
  const results = isObj(body) && Array.isArray(body.results) ? body.results : [];
  return {
    results: results.filter((r): r is ActivityItem => isObj(r) && typeof r.id === 'number' && typeof r.kind === 'string'),
    next: isObj(body) && typeof body.next === 'string' && body.next !== '' ? body.next : null,
  };
}

/** The user's rooms; a room whose id is not a plain token is left out. */
export async function fetchRooms(): Promise<Room[]> {
  const body = await api.get<unknown>('/chat/rooms/mine/');
  return (Array.isArray(body) ? body : []).filter((r): r is Room => isObj(r) && validRoomId(r.room_id) !== null);
}

export const markItemsRead = (ids: number[]) => api.post<unknown>('/activity/read/', { ids });
export const markAllRead = (filter: Filter) => api.post<unknown>('/activity/read/', { all: true, filter });

export async function readRoom(roomId: string, lastMessageId?: number): Promise<number> {
  const body = await api.post<unknown>(
    apiPath`/chat/rooms/${seg.token(roomId)}/read/`,
    typeof lastMessageId === 'number' && lastMessageId > 0 ? { last_read_message_id: lastMessageId } : {},
  );
  return isObj(body) && typeof body.unread === 'number' ? Math.max(0, body.unread) : 0;
}
