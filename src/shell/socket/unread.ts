// Unread counts as the socket and the API send them.
export interface UnreadCounts {
  total: number;
  ai: number;
  players: number;
  chats: number;
}

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

/** An unread object is taken only with a number `total`; missing parts count 0. */
export function parseUnread(value: unknown): UnreadCounts | null {
  if (!value || typeof value !== 'object') return null;
  const o = value as Record<string, unknown>;
  if (typeof o.total !== 'number' || !Number.isFinite(o.total)) return null;
  return { total: o.total, ai: num(o.ai), players: num(o.players), chats: num(o.chats) };
}

export function sameUnread(a: UnreadCounts | null | undefined, b: UnreadCounts | null | undefined): boolean {
  if (!a || !b) return a === b;
  return a.total === b.total && a.ai === b.ai && a.players === b.players && a.chats === b.chats;
}
