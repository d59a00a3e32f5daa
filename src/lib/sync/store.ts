// The provider's state as an external store for React: functional updates, and a
// file list that is built in place and published at most once per frame.
import type { SyncState } from './types';

export function initialSyncState(isDesktop: boolean): SyncState {
  return {
    status: 'idle',
    agentState: 'idle',
    fileTree: [],
    buffers: {},
    pendingConflicts: [],
    mirrorProgress: null,
    mirrorErrors: null,
    localMirrorReady: !isDesktop,
    lastError: null,
  };
}

export class SyncStore {
  private state: SyncState;
  private readonly listeners = new Set<() => void>();

  constructor(initial: SyncState) {
    this.state = initial;
  }

  get = (): SyncState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  update(change: Partial<SyncState> | ((s: SyncState) => Partial<SyncState>)): void {
    const patch = typeof change === 'function' ? change(this.state) : change;
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }
}
