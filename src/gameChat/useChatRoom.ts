// The room store of a game for a view: held while mounted, its socket while `enabled`,
// its state followed through React.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { holdChatStore, type ChatState, type ChatStore } from './store';

interface RoomOptions {
  enabled: boolean;
  viewerId: number | null;
}

/** Holds the room's store (and its socket while `enabled`); gives the store. */
function useHeldRoom(ref: string | null, { enabled, viewerId }: RoomOptions): ChatStore | null {
  const [store, setStore] = useState<ChatStore | null>(null);
  useEffect(() => {
    if (!ref) {
      setStore(null);
      return;
    }
    const held = holdChatStore(ref);
    setStore(held.store);
    return () => {
      held.release();
    };
  }, [ref]);
  useEffect(() => {
    store?.setViewer(viewerId);
  }, [store, viewerId]);
  useEffect(() => {
    if (!store || !enabled) return;
    return store.holdSocket();
  }, [store, enabled]);
  return store;
}

export function useChatRoom(ref: string | null, options: RoomOptions) {
  const store = useHeldRoom(ref, options);
  const state = useSyncExternalStore<ChatState | null>(store ? store.subscribe : noopSubscribe, store ? store.getState : nullState);
  return { store, state, status: state?.status ?? 'idle' };
}

const noopSubscribe = () => () => {};
const nullState = () => null;

/**
 * Only the room's playing-now count and unread mark: a view around the game (the
 * player's rail) re-renders when these change, not on every message.
 */
export function useChatRoomPresence(ref: string | null, options: RoomOptions): { playingNow: number | null; unread: boolean } {
  const store = useHeldRoom(ref, options);
  const subscribe = store ? store.subscribe : noopSubscribe;
  const playingNow = useSyncExternalStore(subscribe, () => store?.state.playingNow ?? null);
  const unread = useSyncExternalStore(subscribe, () => store?.state.unread ?? false);
  return { playingNow, unread };
}
