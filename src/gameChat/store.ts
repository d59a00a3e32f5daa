// One store per chat room, shared by every view that shows the room: its messages, its
// history state, the room record and the live connection. Views hold leases: a socket
// lease keeps the connection, a panel lease says the room is on screen.
import { bodyOf, statusOf } from '../lib/api/errors';
import { API_ORIGIN } from '../lib/config/buildSettings';
import { chatApi, type ChatApi, type HistoryPage } from './api';
import { ChatConnection, type ConnectionOptions, type ConnectionStatus } from './connection';
import { readSendError, type ChatFrame, type ChatMessage, type ChatRoom, type SendError } from './model';

export type HistoryState = 'idle' | 'loading' | 'ready' | 'error' | 'unavailable';

export interface ChatState {
  messages: ChatMessage[];
  hasMore: boolean;
  history: HistoryState;
  loadingOlder: boolean;
  olderFailed: boolean;
  room: ChatRoom | null;
  enabled: boolean | null;
  playingNow: number | null;
  chatting: number | null;
  status: ConnectionStatus;
  unread: boolean;
  lastLiveId: number | null;
}

export const KEPT_HIDDEN = 200;
export const KEPT_SHOWN = 1000;
export const SOCKET_LINGER_MS = 1500;
export const STORE_LINGER_MS = 30_000;

const initial = (): ChatState => ({
  messages: [],
  hasMore: false,
  history: 'idle',
  loadingOlder: false,
  olderFailed: false,
  room: null,
  enabled: null,
  playingNow: null,
  chatting: null,
  status: 'idle',
  unread: false,
  lastLiveId: null,
});

const byId = (a: ChatMessage, b: ChatMessage) => a.id - b.id;

/** The newest `max` messages; whether something was cut. */
export function keepNewest(messages: ChatMessage[], max: number): { messages: ChatMessage[]; cut: boolean } {
  return messages.length > max ? { messages: messages.slice(messages.length - max), cut: true } : { messages, cut: false };
}

/** The list after the newest page arrived (see the merge rules in the comments). */
export function mergeLatest(
  kept: ChatMessage[],
  hadMore: boolean,
  page: ChatMessage[],
  pageHasMore: boolean,
): { messages: ChatMessage[]; hasMore: boolean } {
  const sorted = [...page].sort(byId);
  if (sorted.length === 0) return { messages: kept, hasMore: pageHasMore || (kept.length > 0 && hadMore) };
  const low = sorted[0].id;
  const high = sorted[sorted.length - 1].id;
  const pageIds = new Set(sorted.map((m) => m.id));
  const older = kept.filter((m) => m.id < low);
  const newer = kept.filter((m) => m.id > high && !pageIds.has(m.id));
  if (!pageHasMore) return { messages: [...sorted, ...newer], hasMore: false };
  const overlaps = kept.some((m) => m.id >= low && m.id <= high);
  // Older kept messages with a gap to this page: the gap cannot be shown, so they go.
  if (older.length > 0 && !overlaps) return { messages: [...sorted, ...newer], hasMore: true };
  return { messages: [...older, ...sorted, ...newer], hasMore: older.length > 0 ? hadMore : true };
}

export interface StoreDeps {
  api?: ChatApi;
  apiOrigin?: string;
  connection?: Partial<ConnectionOptions>;
}

export class ChatStore {
  state: ChatState = initial();
  private listeners = new Set<() => void>();
  private removed = new Set<number>();
  private viewer: number | null | undefined = undefined;
  private epoch = 0;
  private replacing = false;
  private latestInFlight: number | null = null;
  private socketLeases = 0;
  private panelLeases = 0;
  private socketStop: ReturnType<typeof setTimeout> | null = null;
  private readonly api: ChatApi;
  readonly connection: ChatConnection;

  constructor(
    readonly ref: string,
    deps: StoreDeps = {},
  ) {
    this.api = deps.api ?? chatApi;
    this.connection = new ChatConnection({
      requestTicket: () => this.api.ticket(ref),
      apiOrigin: deps.apiOrigin ?? API_ORIGIN,
      onStatus: (status) => this.set({ status }),
      onFrame: (frame) => this.applyFrame(frame),
      onReady: (reconnected) => {
        if (reconnected && this.state.history === 'ready') void this.loadLatest();
      },
      ...deps.connection,
    });
  }

  subscribe = (fn: () => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };
  getState = () => this.state;

  private set(patch: Partial<ChatState>) {
    this.state = { ...this.state, ...patch };
    for (const fn of this.listeners) fn();
  }

  get leases() {
    return this.socketLeases + this.panelLeases;
  }

  setViewer(id: number | null) {
    if (this.viewer === undefined) {
      this.viewer = id;
      return;
    }
    if (this.viewer === id) return;
    this.viewer = id;
    this.epoch++;
    this.replacing = true;
    this.latestInFlight = null;
    this.set({ history: 'idle', room: null, loadingOlder: false, olderFailed: false, unread: false });
    this.connection.restart();
  }

  holdSocket(): () => void {
    this.socketLeases++;
    if (this.socketStop) clearTimeout(this.socketStop);
    this.socketStop = null;
    this.connection.start();
    let released = false;
    return () => {
      if (released) return;
      released = true;
      this.socketLeases--;
      if (this.socketLeases > 0) return;
      this.socketStop = setTimeout(() => {
        this.socketStop = null;
        if (this.socketLeases === 0) this.connection.stop();
      }, SOCKET_LINGER_MS);
    };
  }

  openPanel(): () => void {
    this.panelLeases++;
    this.set({ unread: false });
    if (this.panelLeases === 1 && this.state.history === 'ready') void this.loadLatest();
    let released = false;
    return () => {
      if (released) return;
      released = true;
      this.panelLeases--;
      if (this.panelLeases > 0) return;
      const { messages, cut } = keepNewest(this.state.messages, KEPT_HIDDEN);
      if (cut) this.set({ messages, hasMore: true });
    };
  }

  async loadLatest(): Promise<void> {
    if (this.latestInFlight === this.epoch) return;
    const epoch = this.epoch;
    this.latestInFlight = epoch;
    if (this.state.history !== 'ready') this.set({ history: 'loading' });
    let page: HistoryPage;
    try {
      page = await this.api.history(this.ref);
    } catch (error) {
      if (epoch !== this.epoch) return;
      this.latestInFlight = null;
      const status = statusOf(error);
      if (status === 403 || status === 404) this.set({ history: 'unavailable' });
      else if (this.state.history !== 'ready') this.set({ history: 'error' });
      return;
    }
    if (epoch !== this.epoch) return;
    this.latestInFlight = null;
    const fresh = page.messages.filter((m) => !this.removed.has(m.id));
    let kept = this.state.messages;
    if (this.replacing) {
      const newest = fresh.length ? Math.max(...fresh.map((m) => m.id)) : Infinity;
      kept = kept.filter((m) => m.id > newest);
      this.replacing = false;
    }
    const merged = mergeLatest(kept, this.state.hasMore, fresh, page.hasMore);
    this.set({
      ...merged,
      history: 'ready',
      room: page.room ?? this.state.room,
      enabled: page.room ? page.room.enabled : this.state.enabled,
      playingNow: this.state.playingNow ?? page.room?.playing_now ?? null,
    });
  }

  async loadOlder(): Promise<void> {
    const s = this.state;
    if (s.history !== 'ready' || s.loadingOlder || !s.hasMore || s.messages.length === 0) return;
    const epoch = this.epoch;
    this.set({ loadingOlder: true, olderFailed: false });
    try {
      const page = await this.api.history(this.ref, s.messages[0].id);
      if (epoch !== this.epoch) return;
      const all = new Map(this.state.messages.map((m) => [m.id, m]));
      for (const m of page.messages) if (!this.removed.has(m.id) && !all.has(m.id)) all.set(m.id, m);
      this.set({ messages: [...all.values()].sort(byId), hasMore: page.hasMore, loadingOlder: false });
    } catch {
      if (epoch === this.epoch) this.set({ loadingOlder: false, olderFailed: true });
    }
  }

  /** Posts a message; gives the error for the composer, or null once it is stored. */
  async send(body: string): Promise<SendError | null> {
    try {
      const message = await this.api.send(this.ref, body);
      if (message) this.addMessage(message, false);
      return null;
    } catch (error) {
      const e = readSendError(statusOf(error), bodyOf(error));
      const room = this.state.room;
      if (e.code === 'chat_off') this.set({ enabled: false, room: room && { ...room, enabled: false } });
      else if (e.code === 'muted' && room)
        this.set({ room: { ...room, muted_until: e.until, muted_forever: e.until === null, can_post: false } });
      else if (e.code === 'banned' && room) this.set({ room: { ...room, banned: true, can_post: false } });
      return e;
    }
  }

  async remove(id: number): Promise<boolean> {
    const before = this.state.messages;
    this.removed.add(id);
    this.set({ messages: before.filter((m) => m.id !== id) });
    try {
      await this.api.remove(id);
      return true;
    } catch (error) {
      if (statusOf(error) === 404) return true;
      this.removed.delete(id);
      const back = before.find((m) => m.id === id);
      if (back && !this.state.messages.some((m) => m.id === id)) this.set({ messages: [...this.state.messages, back].sort(byId) });
      return false;
    }
  }

  async setEnabled(enabled: boolean): Promise<void> {
    const room = await this.api.setEnabled(this.ref, enabled);
    if (room) this.set({ room, enabled: room.enabled });
  }

  private addMessage(message: ChatMessage, live: boolean) {
    if (this.removed.has(message.id)) return;
    const list = this.state.messages;
    const at = list.findIndex((m) => m.id === message.id);
    if (at >= 0) {
      const next = list.slice();
      next[at] = message;
      this.set({ messages: next });
      return;
    }
    const { messages, cut } = keepNewest([...list, message].sort(byId), this.panelLeases > 0 ? KEPT_SHOWN : KEPT_HIDDEN);
    const patch: Partial<ChatState> = { messages };
    if (cut) patch.hasMore = true;
    if (live) {
      patch.lastLiveId = message.id;
      if (this.panelLeases === 0 && message.user.id !== this.viewer) patch.unread = true;
    }
    this.set(patch);
  }

  applyFrame(frame: ChatFrame) {
    const room = this.state.room;
    switch (frame.type) {
      case 'message':
        this.addMessage(frame.message, true);
        break;
      case 'message_removed':
        this.removed.add(frame.id);
        this.set({ messages: this.state.messages.filter((m) => m.id !== frame.id) });
        break;
      case 'presence':
        this.set({ playingNow: frame.playing_now ?? this.state.playingNow, chatting: frame.chatting ?? this.state.chatting });
        break;
      case 'muted':
        if (room) this.set({ room: { ...room, muted_until: frame.until, muted_forever: frame.until === null, can_post: false } });
        break;
      case 'unmuted':
        if (room) this.set({ room: { ...room, muted_until: null, muted_forever: false, can_post: room.enabled && !room.banned } });
        break;
      case 'room':
        this.set({ enabled: frame.enabled, room: room && { ...room, enabled: frame.enabled } });
        break;
      default:
        break;
    }
  }

  dispose() {
    if (this.socketStop) clearTimeout(this.socketStop);
    this.connection.stop();
    this.listeners.clear();
  }
}

const stores = new Map<string, { store: ChatStore; holders: number; drop: ReturnType<typeof setTimeout> | null }>();

/** The store of a room, held until the release is called; dropped 30 s after its last holder. */
export function holdChatStore(ref: string, deps?: StoreDeps): { store: ChatStore; release: () => void } {
  let entry = stores.get(ref);
  if (!entry) {
    entry = { store: new ChatStore(ref, deps), holders: 0, drop: null };
    stores.set(ref, entry);
  }
  const e = entry;
  e.holders++;
  if (e.drop) clearTimeout(e.drop);
  e.drop = null;
  let released = false;
  return {
    store: e.store,
    release: () => {
      if (released) return;
      released = true;
      e.holders--;
      if (e.holders > 0) return;
      e.drop = setTimeout(() => {
        if (e.holders > 0 || e.store.leases > 0) return;
        e.store.dispose();
        stores.delete(ref);
      }, STORE_LINGER_MS);
    },
  };
}

/** The store of a room when one exists (the game's settings apply a changed room through it). */
export function existingChatStore(ref: string): ChatStore | null {
  return stores.get(ref)?.store ?? null;
}
