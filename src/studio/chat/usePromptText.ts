// The prompt's text: the per-game draft, the send-key setting, the safety hold and the
// window events that put a returned or refused prompt back.
import { useCallback, useEffect, useRef, useState } from 'react';
import { localStore } from '../../lib/storage/safeStorage';
import {
  blockedKey,
  draftKey,
  holdApplies,
  holdFor,
  parseHold,
  PROMPT_BLOCKED_EVENT,
  RESTORE_PROMPT_EVENT,
  SEND_KEY_EVENT,
  SEND_KEY_STORAGE,
  sendKeyOf,
  type SafetyHold,
  type SendKeyPref,
} from './promptRules';

export function useSendKey(): SendKeyPref {
  const [pref, setPref] = useState(() => sendKeyOf(localStore.get(SEND_KEY_STORAGE)));
  useEffect(() => {
    const on = () => setPref(sendKeyOf(localStore.get(SEND_KEY_STORAGE)));
    window.addEventListener(SEND_KEY_EVENT, on);
    window.addEventListener('storage', on);
    return () => {
      window.removeEventListener(SEND_KEY_EVENT, on);
      window.removeEventListener('storage', on);
    };
  }, []);
  return pref;
}

interface Detail {
  gameId?: unknown;
  text?: unknown;
  message?: unknown;
  referenceGames?: unknown;
}

const noDraft = {
  get: (): string | null => null,
  set: () => undefined,
  remove: () => undefined,
};

/**
 * `onRestoreGames` receives the reference games that came back with a returned prompt.
 * Without a game nothing is stored: the text starts as `initialText` and lives in memory.
 */
export function usePromptText(gameId: number | null, editing: boolean, onRestoreGames?: (games: unknown) => void, initialText = '') {
  const key = gameId === null ? '' : draftKey(gameId);
  const store = gameId === null ? noDraft : localStore;
  const restoreGames = useRef(onRestoreGames);
  restoreGames.current = onRestoreGames;
  const [text, setTextState] = useState(() => (gameId === null ? initialText : (localStore.get(key) ?? '')));
  // The text as last set, for the window events to read outside a render.
  const shown = useRef(text);
  const show = useCallback((value: string) => {
    shown.current = value;
    setTextState(value);
  }, []);
  const [hold, setHold] = useState<SafetyHold | null>(() => parseHold(store.get(blockedKey(key))));

  useEffect(() => {
    if (gameId === null) return;
    show(localStore.get(key) ?? '');
    setHold(parseHold(localStore.get(blockedKey(key))));
  }, [gameId, key, show]);

  const setText = useCallback(
    (value: string) => {
      show(value);
      if (editing) return;
      if (value) store.set(key, value);
      else store.remove(key);
    },
    [key, store, editing, show],
  );

  useEffect(() => {
    const mine = (d: Detail) => gameId !== null && String(d?.gameId) === String(gameId);
    const restore = (e: Event) => {
      const d = (e as CustomEvent<Detail>).detail;
      // A returned prompt comes back whole or not at all: its games belong to its text.
      if (!mine(d) || editing || typeof d.text !== 'string' || shown.current.trim()) return;
      restoreGames.current?.(d.referenceGames);
      store.set(key, d.text);
      show(d.text);
    };
    const blocked = (e: Event) => {
      const d = (e as CustomEvent<Detail>).detail;
      if (!mine(d) || typeof d.text !== 'string') return;
      const next = holdFor(d.text, typeof d.message === 'string' ? d.message : null);
      store.set(blockedKey(key), JSON.stringify(next));
      setHold(next);
      if (!shown.current.trim()) show(d.text);
    };
    window.addEventListener(RESTORE_PROMPT_EVENT, restore);
    window.addEventListener(PROMPT_BLOCKED_EVENT, blocked);
    return () => {
      window.removeEventListener(RESTORE_PROMPT_EVENT, restore);
      window.removeEventListener(PROMPT_BLOCKED_EVENT, blocked);
    };
  }, [gameId, key, store, editing, show]);

  const held = holdApplies(hold, text);
  return { text, setText, hold: held ? hold : null };
}
