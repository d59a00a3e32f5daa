// The pure pieces of game chat: the records the server sends, checked before they are
// used; socket frames; text length by code points; the socket address; reconnect delays.

export interface ChatUser {
  id: number;
  username: string;
  avatar_url: string | null;
}

export interface ChatMessage {
  id: number;
  user: ChatUser;
  body: string;
  created_at: string;
  badge: 'creator' | 'staff' | null;
  author_role: string | null;
  can_delete: boolean;
}

export interface ChatRoom {
  enabled: boolean;
  playing_now: number | null;
  muted_until: string | null;
  muted_forever: boolean;
  can_post: boolean;
  banned: boolean;
  is_creator: boolean;
}

export type ChatFrame =
  | { type: 'ready' }
  | { type: 'pong' }
  | { type: 'message'; message: ChatMessage }
  | { type: 'message_removed'; id: number }
  | { type: 'presence'; playing_now: number | null; chatting: number | null }
  | { type: 'muted'; until: string | null }
  | { type: 'unmuted' }
  | { type: 'room'; enabled: boolean };

/** The most a message may hold, in characters (code points). */
export const MESSAGE_MAX = 500;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const str = (v: unknown, fallback = ''): string => (typeof v === 'string' ? v : fallback);

/** A message record from the server, or null when it is not one (no integer id, no author). */
export function readMessage(value: unknown): ChatMessage | null {
  if (!isObject(value) || !Number.isSafeInteger(value.id)) return null;
  const user = value.user;
  if (!isObject(user) || typeof user.username !== 'string' || user.username === '') return null;
  const badge = value.badge === 'creator' || value.badge === 'staff' ? value.badge : null;
  const avatar = typeof user.avatar_url === 'string' && /^https:\/\//i.test(user.avatar_url) ? user.avatar_url : null;
  return {
    id: value.id as number,
    user: { id: Number.isSafeInteger(user.id) ? (user.id as number) : 0, username: user.username, avatar_url: avatar },
    body: str(value.body),
    created_at: str(value.created_at),
    badge,
    author_role: typeof value.author_role === 'string' ? value.author_role : null,
    can_delete: value.can_delete === true,
  };
}

/** A count from the server: floored, negatives and non-numbers read as missing. */
export function readCount(v: unknown): number | null {
  return typeof v === 'number' && Number.isFinite(v) && v >= 0 ? Math.floor(v) : null;
}

export function readRoom(value: unknown): ChatRoom | null {
  if (!isObject(value)) return null;
  return {
    enabled: value.enabled !== false,
    playing_now: readCount(value.playing_now),
    muted_until: typeof value.muted_until === 'string' ? value.muted_until : null,
    muted_forever: value.muted_forever === true,
    can_post: value.can_post !== false,
    banned: value.banned === true,
    is_creator: value.is_creator === true,
  };
}

/** One socket frame, checked: anything that is not a known, well-formed frame is null (dropped). */
export function parseFrame(text: unknown): ChatFrame | null {
  if (typeof text !== 'string') return null;
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(data) || typeof data.type !== 'string') return null;
  switch (data.type) {
    case 'ready':
    case 'pong':
    case 'unmuted':
      return { type: data.type };
    case 'message': {
      const message = readMessage(data.message);
      return message ? { type: 'message', message } : null;
    }
    case 'message_removed':
      return Number.isSafeInteger(data.id) ? { type: 'message_removed', id: data.id as number } : null;
    case 'presence':
      return { type: 'presence', playing_now: readCount(data.playing_now), chatting: readCount(data.chatting) };
    case 'muted':
      return { type: 'muted', until: typeof data.until === 'string' ? data.until : null };
    case 'room':
      return typeof data.enabled === 'boolean' ? { type: 'room', enabled: data.enabled } : null;
    default:
      return null;
  }
}

/** Length in code points, so an emoji counts as one character. */
export function codePointLength(text: string): number {
  let n = 0;
  for (const _ of text) n++;
  return n;
}

/** The first `max` code points of a text: never splits a surrogate pair. */
export function cutCodePoints(text: string, max: number): string {
  if (max <= 0) return '';
  let n = 0;
  let end = 0;
  for (const ch of text) {
    if (n === max) return text.slice(0, end);
    n++;
    end += ch.length;
  }
  return text;
}

/** The UTF-8 size of a text in bytes. */
export function utf8Bytes(text: string): number {
  return new TextEncoder().encode(text).length;
}

/** What the composer may do with its draft: the counter shown and whether it can be sent. */
export function draftState(draft: string, max = MESSAGE_MAX): { left: number; counter: 'left' | 'over' | null; sendable: boolean } {
  const trimmed = draft.trim();
  const left = max - codePointLength(draft);
  const counter = left < 0 ? 'over' : left <= 50 ? 'left' : null;
  return { left, counter, sendable: trimmed !== '' && codePointLength(trimmed) <= max };
}

const LOOPBACK_HOST = /^(127\.[0-9]+\.[0-9]+\.[0-9]+|localhost|\[::1\])$/i;

/**
 * The socket address of a ticket: a ws or wss address as given, else resolved against
 * the API origin. It is always secure (wss), except on a loopback host where ws is
 * allowed; any other scheme or a relative address that cannot be resolved gives none.
 */
export function chatSocketAddress(wsUrl: unknown, apiOrigin: string): string | null {
  if (typeof wsUrl !== 'string' || wsUrl.trim() === '') return null;
  let url: URL;
  try {
    url = /^wss?:/i.test(wsUrl) ? new URL(wsUrl) : new URL(wsUrl, apiOrigin);
  } catch {
    return null;
  }
  const scheme = url.protocol.toLowerCase();
  if (scheme === 'https:') url.protocol = 'wss:';
  else if (scheme === 'http:') url.protocol = 'ws:';
  else if (scheme !== 'ws:' && scheme !== 'wss:') return null;
  if (url.protocol === 'ws:' && !LOOPBACK_HOST.test(url.hostname)) return null;
  if (url.username || url.password) return null;
  return url.toString();
}

/** Waits between reconnection attempts; the last repeats. */
export const RECONNECT_DELAYS_MS = [1000, 2000, 5000, 10000, 20000, 30000] as const;

/** The wait before attempt `attempt` (0 = the first retry): its step times a factor in 0.8..1.2. */
export function reconnectDelay(attempt: number, random: () => number = Math.random): number {
  const step = RECONNECT_DELAYS_MS[Math.min(Math.max(0, attempt), RECONNECT_DELAYS_MS.length - 1)];
  return Math.round(step * (0.8 + 0.4 * random()));
}

/** The chat error codes the interface knows; any other reads as none. */
export const KNOWN_CODES = ['chat_off', 'muted', 'banned', 'slow_down', 'empty', 'too_long', 'links_not_allowed'] as const;
export type ChatErrorCode = (typeof KNOWN_CODES)[number];

export interface SendError {
  status: number | null;
  code: ChatErrorCode | null;
  until: string | null;
  retryAfter: number | null;
}

export function readSendError(status: number | undefined, body: Record<string, unknown>): SendError {
  const code = (KNOWN_CODES as readonly string[]).includes(body.code as string) ? (body.code as ChatErrorCode) : null;
  const retry = typeof body.retry_after === 'number' && Number.isFinite(body.retry_after) ? body.retry_after : null;
  return { status: status ?? null, code, until: typeof body.until === 'string' ? body.until : null, retryAfter: retry };
}

/** Seconds of the cool-down after "slow_down". */
export function cooldownSeconds(retryAfter: number | null): number {
  return Math.max(1, Math.ceil(retryAfter ?? 2));
}

/**
 * A relative time: minutes, hours, days, then a month and day (with the year when not
 * this year); null under 45 seconds, which the view shows as "just now".
 */
export function relativeTime(iso: string, now: number, language = 'en'): string | null {
  const at = Date.parse(iso);
  if (!Number.isFinite(at)) return '';
  const s = Math.max(0, (now - at) / 1000);
  const rtf = new Intl.RelativeTimeFormat(language, { numeric: 'always', style: 'narrow' });
  if (s < 45) return null;
  if (s < 3600) return rtf.format(-Math.max(1, Math.round(s / 60)), 'minute');
  if (s < 86400) return rtf.format(-Math.round(s / 3600), 'hour');
  if (s < 7 * 86400) return rtf.format(-Math.round(s / 86400), 'day');
  const date = new Date(at);
  const sameYear = date.getFullYear() === new Date(now).getFullYear();
  return date.toLocaleDateString(
    language,
    sameYear ? { month: 'short', day: 'numeric' } : { month: 'short', day: 'numeric', year: 'numeric' },
  );
}
