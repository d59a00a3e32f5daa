// The room store of a game for a view: held while mounted, its socket while `enabled`,
// its state followed through React.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { holdChatStore, type ChatState, type ChatStore } from './store';

export function useChatRoom(ref: string | null, { enabled, viewerId }: { enabled: boolean; viewerId: number | null }) {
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
  const state = useSyncExternalStore<ChatState | null>(store ? store.subscribe : noopSubscribe, store ? store.getState : nullState);
  return { store, state, status: state?.status ?? 'idle' };
}

const noopSubscribe = () => () => {};
const nullState = () => null;
