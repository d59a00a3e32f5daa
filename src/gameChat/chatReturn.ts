// The pending chat return: a signed-out player who asks to chat is sent to sign up, and
// the sign-in brings them back to this page; the chat then focuses its composer once.
import { splitLanguagePath } from '../lib/i18n/paths';
import { localStore, StorageKey, type SafeStorage } from '../lib/storage';

const RETURN_TTL_MS = 30 * 60 * 1000;

export function saveChatReturn(
  ref: string,
  location: { pathname: string; search?: string },
  storage: SafeStorage = localStore,
  now = Date.now(),
) {
  const path = splitLanguagePath(location.pathname).rest + (location.search ?? '');
  storage.setJson(StorageKey.chatReturn, { ref, path, at: now, chat: true, sent: false });
}

/** True once when the pending return belongs to this room (and is fresh); it is cleared then. */
export function takeChatReturn(ref: string, storage: SafeStorage = localStore, now = Date.now()): boolean {
  const entry = storage.getJson<{ ref?: unknown; at?: unknown; chat?: unknown }>(StorageKey.chatReturn);
  if (!entry || entry.ref !== ref || entry.chat === false) return false;
  storage.remove(StorageKey.chatReturn);
  return typeof entry.at === 'number' && now - entry.at >= 0 && now - entry.at <= RETURN_TTL_MS;
}
