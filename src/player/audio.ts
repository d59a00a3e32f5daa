// The player's sound setting, shared by every player and every tab of the site: one
// stored value, changes announced in this page and picked up from other tabs through
// the storage event.
import { useSyncExternalStore } from 'react';
import { localStore, sessionStore, StorageKey, type SafeStorage } from '../lib/storage';

export interface AudioSetting {
  volume: number;
  muted: boolean;
}

const DEFAULT: AudioSetting = { volume: 1, muted: false };
const clamp = (v: number) => (Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 1);

export const effectiveVolume = (a: AudioSetting) => (a.muted ? 0 : a.volume);

/** The stored setting, else the studio preview's volume, else full volume. */
export function readAudio(local: SafeStorage = localStore, session: SafeStorage = sessionStore): AudioSetting {
  const held = local.getJson<{ volume?: unknown; muted?: unknown }>(StorageKey.playAudio);
  if (held && typeof held === 'object') {
    return { volume: typeof held.volume === 'number' ? clamp(held.volume) : 1, muted: held.muted === true };
  }
  const preview = session.get(StorageKey.previewVolume);
  if (preview !== null && preview.trim() !== '' && Number.isFinite(Number(preview))) {
    const v = Number(preview);
    return v <= 0 ? { volume: 1, muted: true } : { volume: clamp(v), muted: false };
  }
  return { ...DEFAULT };
}

export function createAudioStore(local: SafeStorage = localStore, session: SafeStorage = sessionStore) {
  let state = readAudio(local, session);
  const listeners = new Set<() => void>();
  const emit = () => listeners.forEach((l) => l());
  const write = (next: AudioSetting) => {
    state = next;
    local.setJson(StorageKey.playAudio, next);
    emit();
  };
  return {
    get: () => state,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setVolume(v: number) {
      write({ volume: clamp(v), muted: false });
    },
    setMuted(muted: boolean) {
      write(!muted && state.volume <= 0 ? { volume: 1, muted: false } : { ...state, muted });
    },
    toggleMute() {
      if (!state.muted && state.volume > 0) write({ ...state, muted: true });
      else write({ volume: state.volume > 0 ? state.volume : 1, muted: false });
    },
    /** Another tab wrote the setting. */
    reload() {
      const next = readAudio(local, session);
      if (next.volume !== state.volume || next.muted !== state.muted) {
        state = next;
        emit();
      }
    },
  };
}

export type AudioStore = ReturnType<typeof createAudioStore>;

export const audioStore = createAudioStore();

if (typeof window !== 'undefined') {
  window.addEventListener('storage', (e) => {
    if (e.key === StorageKey.playAudio || e.key === null) audioStore.reload();
  });
}

export function useAudio(store: AudioStore = audioStore): AudioSetting {
  return useSyncExternalStore(store.subscribe, store.get, store.get);
}
