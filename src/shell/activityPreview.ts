// The activity preview beside the rail: when it opens and closes under the pointer,
// where it sits, and the rows it shows.
import { allowedUserLink } from '../components/kit/safeUrl';
import { usableImage } from './shellQueries';
import { ACTIVITY_FEED_KEY } from './socket/applyEvents';

export const PREVIEW_OPEN_MS = 380;
export const PREVIEW_CLOSE_MS = 240;
export const PREVIEW_MARGIN = 12;
export const PREVIEW_MAX_HEIGHT = 600;
export const PREVIEW_WIDTH = 360;
export const PREVIEW_ROWS = 6;
export const PREVIEW_ROOM_PICTURES = 3;
export const PREVIEW_FEED_KEY = [...ACTIVITY_FEED_KEY, 'all'] as const;

export interface PreviewItem {
  id: number;
  title: string;
  url: string | null;
  unread: boolean;
  updatedAt: string | null;
}

export interface FeedPage {
  results: unknown[];
  next: string | null;
}

export function readFeedPage(body: unknown): FeedPage {
  const b = body as { results?: unknown; next?: unknown } | null;
  const results = Array.isArray(body) ? body : Array.isArray(b?.results) ? b.results : [];
  return { results, next: typeof b?.next === 'string' ? b.next : null };
}

/** Server addresses are followed only when in-app or https. */
function safeRowUrl(value: unknown): string | null {
  return typeof value === 'string' ? allowedUserLink(value) : null;
}

/** The first rows of the feed; items without an id or a title are left out. */
export function previewItems(page: FeedPage | undefined): PreviewItem[] {
  const items: PreviewItem[] = [];
  for (const raw of page?.results ?? []) {
    const r = raw as Record<string, unknown> | null;
    if (!r || typeof r.id !== 'number' || typeof r.title !== 'string' || !r.title) continue;
    const action = r.action as { url?: unknown } | null | undefined;
    const url = safeRowUrl(r.url) ?? safeRowUrl(action?.url);
    items.push({
      id: r.id,
      title: r.title,
      url,
      unread: r.is_read === false,
      updatedAt: typeof r.updated_at === 'string' ? r.updated_at : null,
    });
    if (items.length === PREVIEW_ROWS) break;
  }
  return items;
}

/** Beside the anchor, kept 12 px inside the window and at most 600 px high. */
export function previewPlacement(
  anchor: { top: number; right: number },
  panelHeight: number,
  viewport: { width: number; height: number },
): { top: number; left: number; maxHeight: number } {
  const maxHeight = Math.max(0, Math.min(PREVIEW_MAX_HEIGHT, viewport.height - 2 * PREVIEW_MARGIN));
  const height = Math.min(panelHeight, maxHeight);
  const top = Math.max(PREVIEW_MARGIN, Math.min(anchor.top, viewport.height - PREVIEW_MARGIN - height));
  const left = Math.max(PREVIEW_MARGIN, Math.min(anchor.right + 8, viewport.width - PREVIEW_MARGIN - PREVIEW_WIDTH));
  return { top, left, maxHeight };
}

/** Opens after the pointer rested for a while; closes a little after it left (the way across the gap stays open). */
export function createHoverIntent(setOpen: (open: boolean) => void, openMs = PREVIEW_OPEN_MS, closeMs = PREVIEW_CLOSE_MS) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const clear = () => {
    if (timer) clearTimeout(timer);
    timer = null;
  };
  return {
    enter() {
      clear();
      timer = setTimeout(() => setOpen(true), openMs);
    },
    /** The pointer is over the open panel: keep it. */
    stay: clear,
    leave() {
      clear();
      timer = setTimeout(() => setOpen(false), closeMs);
    },
    cancel: clear,
  };
}

export interface RoomPicture {
  id: string;
  name: string;
  image: string | null;
}

/** The row that leads to the chat rooms with unread messages; it opens the first of them. */
export interface UnreadRoomsRow {
  count: number;
  pictures: RoomPicture[];
  to: string;
}

interface Room {
  id: string;
  unread: number;
  lastAt: number;
  picture: RoomPicture;
}

function readRoom(raw: unknown): Room | null {
  const r = raw as Record<string, unknown> | null;
  const id = r?.room_id;
  if (!r || !((typeof id === 'string' && id) || typeof id === 'number')) return null;
  const game = (r.game ?? {}) as Record<string, unknown>;
  const last = r.last_message as { created_at?: unknown } | null | undefined;
  const lastAt = typeof last?.created_at === 'string' ? Date.parse(last.created_at) : NaN;
  return {
    id: String(id),
    unread: typeof r.unread === 'number' && r.unread > 0 ? r.unread : 0,
    lastAt: Number.isNaN(lastAt) ? -Infinity : lastAt,
    picture: {
      id: String(game.id ?? id),
      name: typeof game.name === 'string' ? game.name : '',
      image: usableImage(game.poster_url ?? game.image),
    },
  };
}

/** Rooms with unread messages first, then the newest last message, then the server's order. */
function sortRooms(rooms: Room[]): Room[] {
  return rooms
    .map((room, index) => ({ room, index }))
    .sort((a, b) => Number(b.room.unread > 0) - Number(a.room.unread > 0) || b.room.lastAt - a.room.lastAt || a.index - b.index)
    .map(({ room }) => room);
}

/** The server answers a list (or a page of one); rooms without an id are left out. */
export function unreadRoomsRow(body: unknown, prefix = ''): UnreadRoomsRow | null {
  const list = Array.isArray(body)
    ? body
    : Array.isArray((body as { results?: unknown } | null)?.results)
      ? (body as { results: unknown[] }).results
      : [];
  const unread = sortRooms(list.map(readRoom).filter((r): r is Room => r !== null)).filter((r) => r.unread > 0);
  if (unread.length === 0) return null;
  return {
    count: unread.length,
    pictures: unread.slice(0, PREVIEW_ROOM_PICTURES).map((r) => r.picture),
    to: `${prefix}/activity?${new URLSearchParams({ room: unread[0].id })}`,
  };
}
