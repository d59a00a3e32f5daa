// Pure rules of the activity feed: which filter an item belongs to, merging of pages and
// live items, read marks, day groups, room ids and the order of the chat rooms.

export const FILTERS = ['all', 'ai', 'players', 'chats'] as const;
export type Filter = (typeof FILTERS)[number];

export interface Actor {
  username?: string;
  display_name?: string | null;
  avatar_url?: string | null;
  anonymous?: string;
  device?: string;
  country?: string;
}

export interface ActivityItem {
  id: number;
  kind: string;
  category?: string;
  title?: string;
  body?: string;
  url?: string | null;
  action?: { kind: string; url: string } | null;
  is_read?: boolean;
  updated_at?: string;
  count?: number;
  actors?: Actor[];
  game?: { id: number; name?: string; poster_url?: string | null } | null;
  data?: Record<string, unknown>;
}

export interface FeedPage {
  results: ActivityItem[];
  next: string | null;
}

export interface FeedPages {
  pages: FeedPage[];
  pageParams: unknown[];
}

export interface Room {
  room_id: string;
  game?: { id: number; name?: string; poster_url?: string | null } | null;
  enabled?: boolean;
  unread?: number;
  online?: number;
  last_message?: { id?: number; author?: { username?: string }; text?: string; created_at?: string } | null;
}

export const filterOf = (value: string | null): Filter =>
  (FILTERS as readonly string[]).includes(value ?? '') ? (value as Filter) : 'all';

export const belongsTo = (item: Pick<ActivityItem, 'category'>, filter: Filter) => filter === 'all' || item.category === filter;

/** Pages merged in order without repeating an item that moved to a later page. */
export function feedItems(data: FeedPages | undefined): ActivityItem[] {
  const seen = new Set<number>();
  const out: ActivityItem[] = [];
  for (const page of data?.pages ?? [])
    for (const item of page.results) {
      if (seen.has(item.id)) continue;
      seen.add(item.id);
      out.push(item);
    }
  return out;
}

/** A live item: taken out of every page, then put first on page 1 when it belongs to the feed's filter. */
export function upsertLive(data: FeedPages | undefined, item: ActivityItem, filter: Filter): FeedPages | undefined {
  if (!data) return data;
  const pages = data.pages.map((p) => ({ ...p, results: p.results.filter((r) => r.id !== item.id) }));
  if (belongsTo(item, filter) && pages.length) pages[0] = { ...pages[0], results: [item, ...pages[0].results] };
  return { ...data, pages };
}

/** Marks items read: a set of ids, or every item of a filter. */
export function markRead(data: FeedPages | undefined, which: { ids: ReadonlySet<number> } | { filter: Filter }): FeedPages | undefined {
  if (!data) return data;
  const hit = (i: ActivityItem) => ('ids' in which ? which.ids.has(i.id) : belongsTo(i, which.filter));
  return {
    ...data,
    pages: data.pages.map((p) => ({ ...p, results: p.results.map((i) => (!i.is_read && hit(i) ? { ...i, is_read: true } : i)) })),
  };
}

export type DayGroup = 'today' | 'yesterday' | 'week' | 'earlier';

/** The local-day group of a time; an unparseable time counts as today. */
export function dayGroup(iso: string | undefined, now = new Date()): DayGroup {
  const t = Date.parse(iso ?? '');
  if (!Number.isFinite(t)) return 'today';
  const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
  const day = 86_400_000;
  if (t >= midnight) return 'today';
  if (t >= midnight - day) return 'yesterday';
  if (t >= midnight - 7 * day) return 'week';
  return 'earlier';
}

/** Consecutive items grouped by their day group. */
export function groupByDay(items: readonly ActivityItem[], now = new Date()): { group: DayGroup; items: ActivityItem[] }[] {
  const out: { group: DayGroup; items: ActivityItem[] }[] = [];
  for (const item of items) {
    const group = dayGroup(item.updated_at, now);
    const last = out.at(-1);
    if (last?.group === group) last.items.push(item);
    else out.push({ group, items: [item] });
  }
  return out;
}

/** Room ids come from the server and from the address: only plain tokens are taken. */
export const validRoomId = (value: unknown): string | null =>
  typeof value === 'string' && /^[A-Za-z0-9_-]{1,128}$/.test(value) ? value : null;

/** The room of an item: a chat item's room, else the `room` value of an /activity link. */
export function roomOf(item: Pick<ActivityItem, 'kind' | 'data' | 'url'>): string | null {
  if (item.kind === 'chat_message') {
    const id = validRoomId(item.data?.room_id);
    if (id) return id;
  }
  if (typeof item.url !== 'string') return null;
  try {
    const url = new URL(item.url, 'http://app.invalid');
    const inApp = url.origin === 'http://app.invalid';
    return inApp && url.pathname.replace(/\/+$/, '') === '/activity' ? validRoomId(url.searchParams.get('room')) : null;
  } catch {
    return null;
  }
}

/** Rooms with unread messages first, then the most recent last message, then the server's order. */
export function sortRooms(rooms: readonly Room[]): Room[] {
  const time = (r: Room) => Date.parse(r.last_message?.created_at ?? '') || 0;
  return rooms
    .map((r, i) => ({ r, i }))
    .sort((a, b) => Number((b.r.unread ?? 0) > 0) - Number((a.r.unread ?? 0) > 0) || time(b.r) - time(a.r) || a.i - b.i)
    .map((x) => x.r);
}

/** The width of the room drawer as stored; anything unreadable or out of range is brought back in. */
export const DRAWER = { min: 340, max: 560, default: 400 } as const;
export function drawerWidth(stored: string | null): number {
  const n = Number(stored);
  if (stored === null || stored.trim() === '' || !Number.isFinite(n)) return DRAWER.default;
  return Math.min(DRAWER.max, Math.max(DRAWER.min, Math.round(n)));
}

/** A person's name, or the label of an anonymous player. */
export function actorName(actor: Actor | undefined): string | null {
  if (!actor) return null;
  if (actor.anonymous) return actor.anonymous;
  return actor.display_name || actor.username || null;
}
