// The prompt's text: the per-game draft, the send-key setting, the safety hold and the
// window events that put a returned or refused prompt back.
import { useCallback, useEffect, useRef, useState } from 'react';
import { localStore } from '../../lib/storage/safeStorage';
import {
  blockedKey, draftKey, holdApplies, holdFor, parseHold, PROMPT_BLOCKED_EVENT, RESTORE_PROMPT_EVENT, SEND_KEY_EVENT, SEND_KEY_STORAGE, sendKeyOf,
  type SafetyHold, type SendKeyPref,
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

/** `onRestoreGames` receives the reference games that came back with a returned prompt. */
export function usePromptText(gameId: number, editing: boolean, onRestoreGames?: (games: unknown) => void) {
  const key = draftKey(gameId);
  const restoreGames = useRef(onRestoreGames);
  restoreGames.current = onRestoreGames;
  const [text, setTextState] = useState(() => localStore.get(key) ?? '');
  const [hold, setHold] = useState<SafetyHold | null>(() => parseHold(localStore.get(blockedKey(key))));

  useEffect(() => {
    setTextState(localStore.get(key) ?? '');
    setHold(parseHold(localStore.get(blockedKey(key))));
  }, [key]);

  const setText = useCallback(
    (value: string) => {
      setTextState(value);
      if (editing) return;
      if (value) localStore.set(key, value);
      else localStore.remove(key);
    },
    [key, editing],
  );

  useEffect(() => {
    const mine = (d: Detail) => String(d?.gameId) === String(gameId);
    const restore = (e: Event) => {
      const d = (e as CustomEvent<Detail>).detail;
      if (!mine(d) || editing || typeof d.text !== 'string') return;
      restoreGames.current?.(d.referenceGames);
      setTextState((current) => {
        if (current.trim()) return current;
        localStore.set(key, d.text as string);
        return d.text as string;
      });
    };
    const blocked = (e: Event) => {
      const d = (e as CustomEvent<Detail>).detail;
      if (!mine(d) || typeof d.text !== 'string') return;
      const next = holdFor(d.text, typeof d.message === 'string' ? d.message : null);
      localStore.set(blockedKey(key), JSON.stringify(next));
      setHold(next);
      setTextState((current) => (current.trim() ? current : (d.text as string)));
    };
    window.addEventListener(RESTORE_PROMPT_EVENT, restore);
    window.addEventListener(PROMPT_BLOCKED_EVENT, blocked);
    return () => {
      window.removeEventListener(RESTORE_PROMPT_EVENT, restore);
      window.removeEventListener(PROMPT_BLOCKED_EVENT, blocked);
    };
  }, [gameId, key, editing]);

  const held = holdApplies(hold, text);
  return { text, setText, hold: held ? hold : null };
}
