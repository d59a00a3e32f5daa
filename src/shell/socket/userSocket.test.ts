import { QueryClient } from '@tanstack/react-query';
import { chatRoomsKey, createEventApplier, UNREAD_KEY } from './applyEvents';
import { parseSocketMessage, type SocketEvent } from './messages';
import { resolveSocketUrl } from './socketUrl';
import { createUserSocket, type SocketLike, type SocketStatus } from './userSocket';
import { referencePickerKey } from '../../studio/chat/referenceGames';

class FakeSocket implements SocketLike {
  sent: unknown[] = [];
  closed = false;
  onopen: ((ev: unknown) => void) | null = null;
  onmessage: ((ev: { data: unknown }) => void) | null = null;
  onclose: ((ev: unknown) => void) | null = null;
  onerror: ((ev: unknown) => void) | null = null;
  constructor(readonly url: string) {}
  send(data: string) {
    this.sent.push(JSON.parse(data));
  }
  close() {
    this.closed = true;
  }
  message(value: unknown) {
    this.onmessage?.({ data: JSON.stringify(value) });
  }
}

function rig(ticket: () => Promise<{ ws_url?: unknown; ticket?: unknown }>) {
  const sockets: FakeSocket[] = [];
  const statuses: SocketStatus[] = [];
  const events: unknown[] = [];
  const polled: unknown[] = [];
  let hidden = false;
  let online = true;
  let cached = { total: 0, ai: 0, players: 0, chats: 0 };
  const unreadFetches = vi.fn(async () => ({ total: 3, ai: 1, players: 1, chats: 1 }));
  const target = new EventTarget();
  const doc = new EventTarget();
  const socket = createUserSocket({
    apiOrigin: 'https://api.test',
    requestTicket: vi.fn(ticket),
    fetchUnread: unreadFetches,
    createSocket: (url) => {
      const s = new FakeSocket(url);
      sockets.push(s);
      return s;
    },
    onStatus: (s) => statuses.push(s),
    onEvent: (e, c) => events.push([e, c]),
    onPolledUnread: (u) => {
      polled.push(u);
      cached = u;
    },
    cachedUnread: () => cached,
    random: () => 0.5,
    isOnline: () => online,
    isHidden: () => hidden,
    target: target as unknown as Window,
    doc: doc as unknown as Document,
  });
  return {
    socket,
    sockets,
    statuses,
    events,
    polled,
    unreadFetches,
    hide(h: boolean) {
      hidden = h;
      doc.dispatchEvent(new Event('visibilitychange'));
    },
    setOnline(o: boolean) {
      online = o;
      if (o) target.dispatchEvent(new Event('online'));
    },
  };
}

const okTicket = async () => ({ ws_url: '/ws/user/', ticket: 't-1' });
const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('user socket', () => {
  test('connects with the ticket, authenticates, pings every 25 s and is open on "ready"', async () => {
    const r = rig(okTicket);
    r.socket.start();
    await flush();
    expect(r.statuses).toEqual(['connecting']);
    const [s] = r.sockets;
    expect(s.url).toBe('wss://api.test/ws/user/');
    s.onopen?.({});
    expect(s.sent).toEqual([{ type: 'auth', ticket: 't-1' }]);
    s.message({ type: 'ready', unread: { total: 2 } });
    expect(r.socket.status()).toBe('open');
    await vi.advanceTimersByTimeAsync(25_000);
    expect(s.sent.at(-1)).toEqual({ type: 'ping' });
    expect(r.unreadFetches).not.toHaveBeenCalled();
  });

  test.each([401, 403, 404])('a ticket answered %i makes the socket unavailable for good', async (status) => {
    const r = rig(() => Promise.reject(Object.assign(new Error('refused'), { status })));
    r.socket.start();
    await flush();
    expect(r.socket.status()).toBe('unavailable');
    await vi.advanceTimersByTimeAsync(120_000);
    expect(r.sockets).toHaveLength(0);
    expect(r.socket.polling()).toBe(false);
  });

  test('other failures retry with backoff 1, 2, 5, 10, 20, then 30 s, polling the counts meanwhile', async () => {
    const ticket = vi.fn(() => Promise.reject(Object.assign(new Error('down'), { status: 502 })));
    const r = rig(ticket);
    r.socket.start();
    await flush();
    expect(r.socket.polling()).toBe(true);
    expect(r.unreadFetches).toHaveBeenCalledTimes(1);
    expect(r.polled).toEqual([{ total: 3, ai: 1, players: 1, chats: 1 }]);
    const waits = [1000, 2000, 5000, 10000, 20000, 30000, 30000];
    for (const [i, wait] of waits.entries()) {
      await vi.advanceTimersByTimeAsync(wait - 1);
      expect(ticket).toHaveBeenCalledTimes(i + 1);
      await vi.advanceTimersByTimeAsync(1);
      expect(ticket).toHaveBeenCalledTimes(i + 2);
    }
    // Unchanged polled counts are not applied again.
    await vi.advanceTimersByTimeAsync(60_000);
    expect(r.polled).toHaveLength(1);
  });

  test('a socket silent for more than 70 s is closed and reconnected; the next "ready" is a reconnect', async () => {
    const r = rig(okTicket);
    r.socket.start();
    await flush();
    r.sockets[0].onopen?.({});
    r.sockets[0].message({ type: 'ready', unread: { total: 0 } });
    await vi.advanceTimersByTimeAsync(70_000);
    expect(r.sockets[0].closed).toBe(false);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(r.sockets[0].closed).toBe(true);
    await vi.advanceTimersByTimeAsync(1000);
    expect(r.statuses.at(-1)).toBe('reconnecting');
    expect(r.sockets).toHaveLength(2);
    r.sockets[1].onopen?.({});
    r.sockets[1].message({ type: 'ready', unread: { total: 0 } });
    expect(r.events.at(-1)).toEqual([{ type: 'ready', unread: { total: 0, ai: 0, players: 0, chats: 0 } }, { reconnect: true }]);
  });

  test('hidden for a minute pauses; visible again reconnects at once', async () => {
    const r = rig(okTicket);
    r.socket.start();
    await flush();
    r.sockets[0].onopen?.({});
    r.sockets[0].message({ type: 'ready' });
    r.hide(true);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(r.socket.status()).toBe('open');
    await vi.advanceTimersByTimeAsync(1);
    expect(r.socket.status()).toBe('paused');
    expect(r.sockets[0].closed).toBe(true);
    await vi.advanceTimersByTimeAsync(600_000);
    expect(r.sockets).toHaveLength(1);
    expect(r.socket.polling()).toBe(false);
    r.hide(false);
    await flush();
    expect(r.sockets).toHaveLength(2);
  });

  test('offline waits for "online", which reconnects at once', async () => {
    const ticket = vi.fn(okTicket);
    const r = rig(ticket);
    r.socket.start();
    await flush();
    r.setOnline(false);
    r.sockets[0].onclose?.({});
    await vi.advanceTimersByTimeAsync(120_000);
    expect(ticket).toHaveBeenCalledTimes(1);
    r.setOnline(true);
    await flush();
    expect(ticket).toHaveBeenCalledTimes(2);
  });

  test('stop ends everything and reports idle', async () => {
    const r = rig(okTicket);
    r.socket.start();
    await flush();
    r.socket.stop();
    expect(r.socket.status()).toBe('idle');
    expect(r.sockets[0].closed).toBe(true);
  });
});

describe('socket address', () => {
  test.each([
    ['/ws/user/', 'https://api.test', 'wss://api.test/ws/user/'],
    ['wss://api.test/ws/', 'https://api.test', 'wss://api.test/ws/'],
    ['WSS://api.test/ws/', 'https://api.test', 'wss://api.test/ws/'],
    ['https://api.test/ws/', 'https://api.test', 'wss://api.test/ws/'],
    ['http://127.0.0.1:9/ws/', 'http://127.0.0.1:9', 'ws://127.0.0.1:9/ws/'],
    ['wss://evil.test/ws/', 'https://api.test', null],
    ['ws://api.test/ws/', 'https://api.test', null],
    ['javascript:alert(1)', 'https://api.test', null],
    ['ftp://api.test/ws/', 'https://api.test', null],
  ])('%s against %s', (wsUrl, origin, expected) => {
    expect(resolveSocketUrl(wsUrl, origin)).toBe(expected);
  });
});

describe('socket messages', () => {
  test.each([
    ['not json', null],
    [JSON.stringify([1]), null],
    [JSON.stringify({ type: 'unread', unread: { ai: 1 } }), null],
    [JSON.stringify({ type: 'game', game_id: '5', run_state: 'x' }), null],
    [JSON.stringify({ type: 'activity', item: { id: 1 } }), null],
    [JSON.stringify({ type: 'mystery' }), null],
    [
      JSON.stringify({ type: 'unread', unread: { total: 4, chats: 1 } }),
      { type: 'unread', unread: { total: 4, ai: 0, players: 0, chats: 1 } },
    ],
  ])('%s', (data, expected) => {
    expect(parseSocketMessage(data)).toEqual(expected);
  });
});

describe('applying events', () => {
  test('a storm of run-state changes refreshes the game lists once per 2 s', async () => {
    const client = new QueryClient();
    const invalidate = vi.spyOn(client, 'invalidateQueries');
    const applier = createEventApplier(client);
    const game = (id: number, run_state: string) => applier.apply({ type: 'game', game_id: id, run_state }, { reconnect: false });
    game(1, 'queued');
    game(2, 'building');
    await vi.advanceTimersByTimeAsync(500);
    game(1, 'building');
    game(1, 'building'); // unchanged: ignored
    await vi.advanceTimersByTimeAsync(1499);
    expect(invalidate).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    const gamesCalls = invalidate.mock.calls.filter(([f]) => JSON.stringify(f?.queryKey) === '["games"]');
    expect(gamesCalls).toHaveLength(1);
    const overviews = invalidate.mock.calls.map(([f]) => JSON.stringify(f?.queryKey)).filter((k) => k.startsWith('["game-overview"'));
    expect(overviews.sort()).toEqual(['["game-overview","1"]', '["game-overview","2"]']);
  });

  test('activity inserts into feeds once and sets the counts', () => {
    const client = new QueryClient();
    client.setQueryData(['activity', 'feed', 'all'], { results: [{ id: 1 }] });
    const applier = createEventApplier(client);
    const event = { type: 'activity' as const, item: { id: 2, kind: 'comment' }, unread: { total: 5, ai: 0, players: 5, chats: 0 } };
    applier.apply(event, { reconnect: false });
    applier.apply(event, { reconnect: false });
    expect(client.getQueryData(['activity', 'feed', 'all'])).toEqual({ results: [{ id: 2, kind: 'comment' }, { id: 1 }] });
    expect(client.getQueryData(UNREAD_KEY)).toEqual({ total: 5, ai: 0, players: 5, chats: 0 });
  });
});

describe('per-user lists', () => {
  test.each<[string, (userId: number) => readonly unknown[], SocketEvent]>([
    ['the unread chat rooms', chatRoomsKey, { type: 'activity', item: { id: 3, kind: 'chat_message' }, unread: null }],
    ['the reference game picker', referencePickerKey, { type: 'ready', unread: null }],
  ])("%s: one user's cache is not another's, and the events still refresh it", (_, keyOf, event) => {
    const client = new QueryClient();
    client.setQueryData(keyOf(1), ['first user']);
    expect(client.getQueryData(keyOf(2))).toBeUndefined();
    createEventApplier(client).apply(event, { reconnect: true });
    expect(client.getQueryState(keyOf(1))?.isInvalidated).toBe(true);
  });
});
