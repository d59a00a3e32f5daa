// A small bus of the user socket's events for pages that care (the milestone layer, the
// studio). It also holds the current moment of the milestone layer.
import { create } from 'zustand';
import type { SocketEvent } from './messages';
import type { SocketStatus } from './userSocket';

type Listener = (event: SocketEvent) => void;
const listeners = new Set<Listener>();

export function onSignedInEvent(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function emitSignedInEvent(event: SocketEvent): void {
  for (const listener of [...listeners]) {
    try {
      listener(event);
    } catch (error) {
      console.error('[signedIn events] listener failed', error);
    }
  }
}

export type MilestoneMoment = { kind: 'track'; gameId: number } | { kind: 'celebration'; gameId: number; reason: string } | null;

interface SignedInState {
  socketStatus: SocketStatus;
  moment: MilestoneMoment;
  setSocketStatus: (s: SocketStatus) => void;
  setMoment: (m: MilestoneMoment) => void;
}

export const useSignedInStore = create<SignedInState>((set) => ({
  socketStatus: 'idle',
  moment: null,
  setSocketStatus: (socketStatus) => set({ socketStatus }),
  setMoment: (moment) => set({ moment }),
}));
