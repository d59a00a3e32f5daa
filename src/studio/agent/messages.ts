// Server message records become chat messages, and poll answers merge into the held
// list. Every merge gives back the list it was handed when nothing changed, so an
// unchanged poll answer renders nothing.
import { LayeredIndex } from './layeredIndex';
import type { ChatMessage, Metadata, ServerMessage } from './types';

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v) && Object.getPrototypeOf(v) === Object.prototype;

/** Drops what the chat cannot read; an already valid object is returned as it is. */
export function normaliseMetadata(value: unknown): Metadata | undefined {
  if (!isPlainObject(value)) return undefined;
  let out: Metadata | null = null;
  const edit = () => (out ??= { ...value });
  const { steps, activity_log: log, subagents, summary } = value;
  if (steps !== undefined) {
    if (!Array.isArray(steps)) edit().steps = [];
    else if (!steps.every((s) => typeof s === 'string')) edit().steps = steps.filter((s) => typeof s === 'string');
  }
  if (log !== undefined) {
    if (!Array.isArray(log)) delete edit().activity_log;
    else if (!log.every(isPlainObject)) edit().activity_log = log.filter(isPlainObject);
  }
  if (subagents !== undefined) {
    if (!isPlainObject(subagents)) delete edit().subagents;
    else if (!Object.values(subagents).every(isPlainObject)) {
      edit().subagents = Object.fromEntries(Object.entries(subagents).filter(([, v]) => isPlainObject(v)));
    }
  }
  if (summary !== undefined && typeof summary !== 'string') delete edit().summary;
  return out ?? value;
}

export const MEDIA_KIT_PREAMBLE =
  '[Media kit — assets/media/ only]\nDo not change the game. Do not add a Trailer button, title-screen option, or cutscene. Write only under assets/media/ (clips in trailers/, brand/, discord/, copy/) or legacy assets/trailers/ for clips. When done, list the paths.';

/** The canvas line put before a canvas prompt. */
export function canvasLine(selectedPaths: readonly string[]): string {
  return selectedPaths.length === 0 ? '[Canvas]' : `[Canvas — selected assets: ${selectedPaths.join(', ')}]`;
}

/** Removes the mode line the studio put in front of a media-kit or canvas prompt. */
export function stripModePrefix(content: string): string {
  if (content.startsWith(`${MEDIA_KIT_PREAMBLE}\n\n`)) return content.slice(MEDIA_KIT_PREAMBLE.length + 2);
  const m = /^(\[Canvas\]|\[Canvas — selected assets: [^\n]*\])\n\n/.exec(content);
  return m ? content.slice(m[0].length) : content;
}

export function toChatMessage(server: ServerMessage): ChatMessage {
  const message: ChatMessage = {
    id: server.id,
    role: server.role,
    content: server.role === 'user' ? stripModePrefix(server.content ?? '') : (server.content ?? ''),
    timestamp: server.created_at,
    message_type: server.message_type || 'text',
    session_id: server.session_id ?? null,
  };
  const metadata = normaliseMetadata(server.metadata);
  if (metadata) message.metadata = metadata;
  if (server.reverted) message.reverted = true;
  return message;
}

const SESSION_KINDS = new Set(['generation', 'plan', 'question', 'summary']);

function confirms(local: ChatMessage, server: ChatMessage): 'keep' | 'take' | null {
  if (local.id !== undefined || local.role !== server.role || local.message_type !== server.message_type) return null;
  if (SESSION_KINDS.has(server.message_type) && server.session_id) {
    const localSession = local.session_id ?? (local.metadata?.session_id as string | undefined);
    if (localSession !== server.session_id) return null;
    return server.message_type === 'generation' ? 'keep' : 'take';
  }
  if (server.role === 'user' && server.message_type === 'text' && local.engine_prompt !== undefined) {
    return local.engine_prompt === server.content ? 'keep' : null;
  }
  return local.content === server.content ? 'take' : null;
}

/** Merges server messages into the list: confirms local ones, appends the rest. */
interface MessageIndex {
  /** Server ids present. */
  ids: LayeredIndex<unknown, true>;
  /** Positions of messages added here and not yet confirmed. */
  unconfirmed: number[];
}

/** Per held list; lists are never changed in place, so it stays true. */
const messageIndexes = new WeakMap<readonly ChatMessage[], MessageIndex>();

function messageIndexOf(list: readonly ChatMessage[]): MessageIndex {
  let index = messageIndexes.get(list);
  if (!index) {
    const ids = new Map<unknown, true>();
    const unconfirmed: number[] = [];
    for (let i = 0; i < list.length; i++) {
      const id = list[i].id;
      if (id === undefined) unconfirmed.push(i);
      else ids.set(id, true);
    }
    index = { ids: LayeredIndex.of(ids), unconfirmed };
    messageIndexes.set(list, index);
  }
  return index;
}

export function mergeServerMessages(held: ChatMessage[], incoming: readonly ServerMessage[] | undefined): ChatMessage[] {
  if (!incoming || incoming.length === 0) return held;
  let list: ChatMessage[] | null = null;
  const index = messageIndexOf(held);
  const added = new Map<unknown, true>();
  const unconfirmed = index.unconfirmed.slice();
  for (const raw of incoming) {
    if (index.ids.get(raw.id) || added.has(raw.id)) continue;
    const server = toChatMessage(raw);
    const current = list ?? held;
    let at = -1;
    let how: 'keep' | 'take' | null = null;
    // Only messages added here and not yet confirmed can match.
    for (const i of unconfirmed) {
      how = confirms(current[i], server);
      if (how) {
        at = i;
        break;
      }
    }
    list ??= held.slice();
    if (at >= 0) {
      unconfirmed.splice(unconfirmed.indexOf(at), 1);
      const local = list[at];
      list[at] = how === 'keep' ? { ...local, id: server.id, session_id: local.session_id ?? server.session_id } : { ...local, ...server };
    } else {
      list.push(server);
    }
    added.set(raw.id, true);
  }
  if (!list) return held;
  messageIndexes.set(list, { ids: index.ids.with(added), unconfirmed });
  return list;
}

/** The newest generation card of a session, searching from the end. */
export function findGenerationIndex(messages: readonly ChatMessage[], sessionId: string): number {
  for (let i = messages.length - 1; i >= 0; i--) {
    const m = messages[i];
    if (m.message_type !== 'generation') continue;
    if (m.session_id === sessionId || m.metadata?.session_id === sessionId) return i;
  }
  return -1;
}

/** The newest server-stamped creation time among the server messages seen. */
export function newestServerStamp(messages: readonly ChatMessage[]): string | null {
  for (let i = messages.length - 1; i >= 0; i--) if (messages[i].id !== undefined) return messages[i].timestamp;
  return null;
}

/** Older page (newest first) put in front of the list; new ids only. */
export function prependOlder(held: ChatMessage[], page: readonly ServerMessage[]): { list: ChatMessage[]; added: number } {
  const ids = new Set(held.map((m) => m.id).filter((id) => id !== undefined));
  const older = [...page]
    .reverse()
    .filter((m) => !ids.has(m.id))
    .map(toChatMessage);
  return older.length === 0 ? { list: held, added: 0 } : { list: [...older, ...held], added: older.length };
}

/** Index of the last element that passes, or -1. */
export function lastIndexWhere<T>(list: readonly T[], test: (item: T) => boolean): number {
  for (let i = list.length - 1; i >= 0; i--) if (test(list[i])) return i;
  return -1;
}
