// Messages of the user socket, checked before use: anything else is ignored.
import { parseUnread, type UnreadCounts } from './unread';

export type SocketEvent =
  | { type: 'ready'; unread: UnreadCounts | null }
  | { type: 'activity'; item: { id: number; kind: string; [k: string]: unknown }; unread: UnreadCounts | null }
  | { type: 'unread'; unread: UnreadCounts }
  | {
      type: 'game';
      game_id: number;
      run_state: string;
      run_detail?: Record<string, unknown> | null;
      run_mode?: string | null;
      hasRunMode?: boolean;
    }
  | { type: 'milestone'; milestone: { id: number; key: string; [k: string]: unknown } }
  | { type: 'celebration'; game_id: number }
  | { type: 'pong' };

const isObj = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export function parseSocketMessage(data: unknown): SocketEvent | null {
  if (typeof data !== 'string') return null;
  let m: unknown;
  try {
    m = JSON.parse(data);
  } catch {
    return null;
  }
  if (!isObj(m) || typeof m.type !== 'string') return null;
  switch (m.type) {
    case 'pong':
      return { type: 'pong' };
    case 'ready':
      return { type: 'ready', unread: parseUnread(m.unread) };
    case 'activity': {
      const item = m.item;
      if (!isObj(item) || !isNum(item.id) || typeof item.kind !== 'string') return null;
      return { type: 'activity', item: item as { id: number; kind: string }, unread: parseUnread(m.unread) };
    }
    case 'unread': {
      const unread = parseUnread(m.unread);
      return unread ? { type: 'unread', unread } : null;
    }
    case 'game': {
      if (!isNum(m.game_id) || typeof m.run_state !== 'string') return null;
      const hasRunMode = 'run_mode' in m;
      return {
        type: 'game',
        game_id: m.game_id,
        run_state: m.run_state,
        run_detail: isObj(m.run_detail) ? m.run_detail : null,
        ...(hasRunMode ? { run_mode: typeof m.run_mode === 'string' ? m.run_mode : null, hasRunMode } : {}),
      };
    }
    case 'milestone': {
      const ms = m.milestone;
      return isObj(ms) && isNum(ms.id) && typeof ms.key === 'string'
        ? { type: 'milestone', milestone: ms as { id: number; key: string } }
        : null;
    }
    case 'celebration':
      return isNum(m.game_id) ? { type: 'celebration', game_id: m.game_id } : null;
    default:
      return null;
  }
}
