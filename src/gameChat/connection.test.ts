import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ChatConnection, HIDDEN_PAUSE_MS, STALE_MS, WATCHDOG_MS, type ConnectionStatus, type SocketLike } from './connection';
import { mergeLatest, ChatStore, KEPT_HIDDEN } from './store';
import type { ChatApi, HistoryPage } from './api';
import type { ChatMessage } from './model';

class FakeSocket implements SocketLike {
  sent: string[] = [];
  closed: number | undefined | null = null;
  onopen: SocketLike['onopen'] = null;
  onmessage: SocketLike['onmessage'] = null;
  onclose: SocketLike['onclose'] = null;
  onerror: SocketLike['onerror'] = null;
  constructor(readonly url: string) {}
  send(data: string) {
    this.sent.push(data);
  }
  close(code?: number) {
    this.closed = code;
  }
  frame(value: unknown) {
    this.onmessage?.({ data: JSON.stringify(value) });
  }
}

const refused = (status: number) => Object.assign(new Error(`HTTP ${status}`), { response: { status, data: {} } });

function rig(ticket: () => Promise<{ ws_url?: unknown; ticket?: unknown }>, now?: () => number) {
  const sockets: FakeSocket[] = [];
  const statuses: ConnectionStatus[] = [];
  const readies: boolean[] = [];
  const requestTicket = vi.fn(ticket);
  const c = new ChatConnection({
    requestTicket,
    apiOrigin: 'https://api.korvel.example',
    onStatus: (s) => statuses.push(s),
    onFrame: () => {},
    onReady: (r) => readies.push(r),
    openSocket: (url) => {
      const s = new FakeSocket(url);
      sockets.push(s);
      return s;
    },
    random: () => 0.5,
    now,
  });
  return { c, sockets, statuses, readies, requestTicket };
}

const good = () => Promise.resolve({ ws_url: '/ws/chat/', ticket: 't-1' });
const flush = () => vi.advanceTimersByTimeAsync(0);

function setHidden(hidden: boolean) {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}

function setOnline(online: boolean) {
  Object.defineProperty(navigator, 'onLine', { configurable: true, get: () => online });
}

describe('the chat connection', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    setOnline(true);
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
  });
  afterEach(() => vi.useRealTimers());

  it('authenticates with the ticket on a secure address and opens on "ready"', async () => {
    const r = rig(good);
    r.c.start();
    await flush();
    expect(r.sockets[0].url).toBe('wss://api.korvel.example/ws/chat/');
    r.sockets[0].onopen?.({});
    expect(r.sockets[0].sent).toEqual(['{"type":"auth","ticket":"t-1"}']);
    r.sockets[0].frame({ type: 'ready' });
    expect(r.statuses).toEqual(['connecting', 'open']);
    expect(r.readies).toEqual([false]);
    r.c.stop();
    expect(r.sockets[0].closed).toBe(1000);
  });

  it('waits 1, 2, 5, 10, 20, 30, 30 s between failed attempts', async () => {
    const r = rig(() => Promise.reject(refused(500)));
    r.c.start();
    await flush();
    const waits: number[] = [];
    for (let i = 0; i < 7; i++) {
      const before = r.requestTicket.mock.calls.length;
      let waited = 0;
      while (r.requestTicket.mock.calls.length === before) {
        await vi.advanceTimersByTimeAsync(500);
        waited += 500;
      }
      waits.push(waited);
    }
    expect(waits).toEqual([1000, 2000, 5000, 10000, 20000, 30000, 30000]);
    r.c.stop();
  });

  it.each([403, 404])('a ticket refused with %i stops trying', async (status) => {
    const r = rig(() => Promise.reject(refused(status)));
    r.c.start();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(r.requestTicket).toHaveBeenCalledTimes(1);
    expect(r.statuses.at(-1)).toBe('unavailable');
    r.c.stop();
  });

  it.each([
    ['no ticket string', { ws_url: '/ws/chat/', ticket: 5 }],
    ['a plain socket to a public host', { ws_url: 'ws://chat.korvel.example/', ticket: 't' }],
    ['no address', { ticket: 't' }],
  ])('%s: no socket, a retry', async (_name, answer) => {
    const r = rig(() => Promise.resolve(answer));
    r.c.start();
    await vi.advanceTimersByTimeAsync(1000);
    expect(r.sockets).toEqual([]);
    expect(r.requestTicket).toHaveBeenCalledTimes(2);
    r.c.stop();
  });

  it('a close after "ready" reconnects as "reconnecting" and tells the store it is a reconnection', async () => {
    const r = rig(good);
    r.c.start();
    await flush();
    r.sockets[0].onopen?.({});
    r.sockets[0].frame({ type: 'ready' });
    r.sockets[0].onerror?.({});
    expect(r.statuses.at(-1)).toBe('open');
    r.sockets[0].onclose?.({});
    expect(r.statuses.at(-1)).toBe('reconnecting');
    await vi.advanceTimersByTimeAsync(1000);
    r.sockets[1].onopen?.({});
    r.sockets[1].frame({ type: 'ready' });
    expect(r.readies).toEqual([false, true]);
    r.c.stop();
  });

  it('a socket silent past the stale limit is closed and replaced', async () => {
    const r = rig(good);
    r.c.start();
    await flush();
    r.sockets[0].onopen?.({});
    r.sockets[0].frame({ type: 'ready' });
    await vi.advanceTimersByTimeAsync(STALE_MS + WATCHDOG_MS);
    expect(r.sockets[0].closed).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1000);
    expect(r.sockets.length).toBe(2);
    r.c.stop();
  });

  it('a ticket answer arriving after stop is dropped', async () => {
    let answer!: (v: { ws_url: string; ticket: string }) => void;
    const r = rig(() => new Promise((resolve) => (answer = resolve)));
    r.c.start();
    r.c.stop();
    answer({ ws_url: '/ws/chat/', ticket: 't' });
    await flush();
    expect(r.sockets).toEqual([]);
    expect(r.statuses.at(-1)).toBe('idle');
  });

  it('hidden 5 minutes pauses; visible again reconnects at once', async () => {
    // A clock that stands still keeps the watchdog quiet.
    const r = rig(good, () => 0);
    r.c.start();
    await flush();
    r.sockets[0].onopen?.({});
    r.sockets[0].frame({ type: 'ready' });
    setHidden(true);
    await vi.advanceTimersByTimeAsync(HIDDEN_PAUSE_MS - 1);
    expect(r.statuses.at(-1)).toBe('open');
    await vi.advanceTimersByTimeAsync(1);
    expect(r.statuses.at(-1)).toBe('paused');
    expect(r.sockets[0].closed).toBe(1000);
    setHidden(false);
    await flush();
    expect(r.requestTicket).toHaveBeenCalledTimes(2);
    r.c.stop();
  });

  it('offline: no retry timer until the browser is online', async () => {
    const r = rig(() => Promise.reject(refused(502)));
    setOnline(false);
    r.c.start();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(r.requestTicket).toHaveBeenCalledTimes(1);
    setOnline(true);
    window.dispatchEvent(new Event('online'));
    await flush();
    expect(r.requestTicket).toHaveBeenCalledTimes(2);
    r.c.stop();
  });
});

const m = (id: number, userId = 9): ChatMessage => ({
  id,
  user: { id: userId, username: `u${userId}`, avatar_url: null },
  body: `m${id}`,
  created_at: '2026-01-01T00:00:00Z',
  badge: null,
  author_role: null,
  can_delete: false,
});
const ids = (list: ChatMessage[]) => list.map((x) => x.id);

describe('merging the newest page', () => {
  it.each([
    ['empty page keeps the list', [1, 2], true, [], false, [1, 2], true],
    ['empty page, empty list', [], true, [], false, [], false],
    ['no more: the page and newer kept', [1, 2, 9], true, [5, 6], false, [5, 6, 9], false],
    ['a gap drops the older kept', [1, 2], false, [10, 11], true, [10, 11], true],
    ['an overlap joins them', [1, 2, 3], false, [3, 4], true, [1, 2, 3, 4], false],
    ['nothing older: more is true', [], false, [3, 4], true, [3, 4], true],
  ])('%s', (_name, kept, hadMore, page, pageMore, expected, expectedMore) => {
    const r = mergeLatest(
      kept.map((i) => m(i)),
      hadMore,
      page.map((i) => m(i)),
      pageMore,
    );
    expect(ids(r.messages)).toEqual(expected);
    expect(r.hasMore).toBe(expectedMore);
  });
});

describe('the room store', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const fakeApi = (over: Partial<ChatApi> = {}): ChatApi => ({
    history: vi.fn(async () => ({ messages: [m(1), m(2)], hasMore: false, room: null })),
    send: vi.fn(async () => m(3)),
    remove: vi.fn(async () => {}),
    ticket: vi.fn(() => new Promise<never>(() => {})),
    setEnabled: vi.fn(async () => null),
    ...over,
  });

  it('a message the viewer deleted does not come back from the socket', async () => {
    const store = new ChatStore('r', { api: fakeApi() });
    await store.loadLatest();
    await store.remove(2);
    store.applyFrame({ type: 'message', message: m(2) });
    expect(ids(store.state.messages)).toEqual([1]);
  });

  it('a failed delete restores the message; a 404 counts as done', async () => {
    const store = new ChatStore('r', { api: fakeApi({ remove: vi.fn(async () => Promise.reject(refused(500))) }) });
    await store.loadLatest();
    expect(await store.remove(2)).toBe(false);
    expect(ids(store.state.messages)).toEqual([1, 2]);
    const gone = new ChatStore('r', { api: fakeApi({ remove: vi.fn(async () => Promise.reject(refused(404))) }) });
    await gone.loadLatest();
    expect(await gone.remove(2)).toBe(true);
    expect(ids(gone.state.messages)).toEqual([1]);
  });

  it('live messages by others mark unread only while no panel shows the room', () => {
    const store = new ChatStore('r', { api: fakeApi() });
    store.setViewer(9);
    store.applyFrame({ type: 'message', message: m(5, 9) });
    expect(store.state.unread).toBe(false);
    store.applyFrame({ type: 'message', message: m(6, 4) });
    expect(store.state.unread).toBe(true);
    const release = store.openPanel();
    expect(store.state.unread).toBe(false);
    store.applyFrame({ type: 'message', message: m(7, 4) });
    expect(store.state.unread).toBe(false);
    release();
  });

  it('closing the last panel on a busy room keeps the newest 200 and marks older ones loadable', () => {
    const store = new ChatStore('r', { api: fakeApi() });
    const release = store.openPanel();
    for (let i = 1; i <= 1200; i++) store.applyFrame({ type: 'message', message: m(i) });
    expect(store.state.messages.length).toBe(1000);
    release();
    expect(store.state.messages.length).toBe(KEPT_HIDDEN);
    expect(store.state.messages[0].id).toBe(1001);
    expect(store.state.hasMore).toBe(true);
  });

  it('two loads at once make one history request', async () => {
    const api = fakeApi();
    const store = new ChatStore('r', { api });
    await Promise.all([store.loadLatest(), store.loadLatest()]);
    expect(api.history).toHaveBeenCalledTimes(1);
  });

  it('a history answer of a previous viewer is dropped', async () => {
    let answer!: (v: HistoryPage) => void;
    const api = fakeApi({ history: vi.fn(() => new Promise<HistoryPage>((resolve) => (answer = resolve))) });
    const store = new ChatStore('r', { api });
    store.setViewer(1);
    const load = store.loadLatest();
    store.setViewer(2);
    answer({ messages: [m(1)], hasMore: false, room: null });
    await load;
    expect(store.state.history).toBe('idle');
    expect(store.state.messages).toEqual([]);
  });

  it.each([
    ['chat_off', { code: 'chat_off' }, { enabled: false }],
    [
      'muted until',
      { code: 'muted', until: '2030-01-01T00:00:00Z' },
      { muted_until: '2030-01-01T00:00:00Z', muted_forever: false, can_post: false },
    ],
    ['muted always', { code: 'muted' }, { muted_until: null, muted_forever: true, can_post: false }],
    ['banned', { code: 'banned' }, { banned: true, can_post: false }],
  ])('a send refused with %s changes the room', async (_name, body, roomPatch) => {
    const room = {
      enabled: true,
      playing_now: 0,
      muted_until: null,
      muted_forever: false,
      can_post: true,
      banned: false,
      is_creator: false,
    };
    const api = fakeApi({
      history: vi.fn(async () => ({ messages: [], hasMore: false, room })),
      send: vi.fn(async () => Promise.reject(Object.assign(new Error('x'), { response: { status: 403, data: body } }))),
    });
    const store = new ChatStore('r', { api });
    await store.loadLatest();
    const error = await store.send('hello');
    expect(error?.code).toBe(body.code);
    expect(store.state.room).toMatchObject(roomPatch);
  });
});
