// The auth bridge answers only the parent frame, and only once the parent's origin is
// verified as a game's own address of this site.
import { AUTH_BRIDGE_PREFIX, startAuthBridge } from './authBridge';

interface Posted {
  data: any;
  target: string;
}

function makeBridge(opts: { page?: string; known?: string[]; status?: number; networkError?: boolean; storageThrows?: boolean } = {}) {
  const page = new URL(opts.page ?? 'https://korvel.ai/auth-bridge.html');
  const store = new Map<string, string>();
  const posted: Posted[] = [];
  const fetches: { url: string; init: any }[] = [];
  let listener: (e: any) => void = () => {};
  const parent = { postMessage: (data: any, target: string) => posted.push({ data, target }) };
  const storage = {
    getItem: (k: string) => {
      if (opts.storageThrows) throw new Error('blocked');
      return store.get(k) ?? null;
    },
    setItem: (k: string, v: string) => {
      if (opts.storageThrows) throw new Error('blocked');
      store.set(k, v);
    },
    removeItem: (k: string) => {
      if (opts.storageThrows) throw new Error('blocked');
      store.delete(k);
    },
  };
  const win: any = {
    location: page,
    localStorage: storage,
    parent,
    addEventListener: (type: string, fn: (e: any) => void) => {
      if (type === 'message') listener = fn;
    },
    fetch: (url: string, init: any) => {
      fetches.push({ url, init });
      if (opts.networkError) return Promise.reject(new TypeError('network'));
      const label = new URLSearchParams(url.split('?')[1]).get('label')!;
      const game = (opts.known ?? ['mygame']).includes(label) ? { id: 1 } : null;
      return Promise.resolve({ ok: (opts.status ?? 200) < 300, json: () => Promise.resolve({ game }) });
    },
  };
  startAuthBridge(win, ['api', 'www', 'korvel']);
  const send = async (type: string, extra: object = {}, origin = 'https://mygame.korvel.ai', source: any = parent) => {
    listener({ data: { type: AUTH_BRIDGE_PREFIX + type, ...extra }, origin, source });
    for (let i = 0; i < 5; i++) await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
  };
  const raw = (data: any) => listener({ data, origin: 'https://mygame.korvel.ai', source: parent });
  return { win, store, posted, fetches, send, parent, raw };
}

describe('auth bridge', () => {
  it('announces itself to its parent on load', () => {
    const { posted } = makeBridge();
    expect(posted).toEqual([{ data: { type: 'korvel-auth-bridge:ready' }, target: '*' }]);
  });

  it.each([
    ['set-token', { token: 'tok' }, { token: 'tok', guestId: null }],
    ['hello', { guestId: 'guest_1234' }, { token: null, guestId: 'guest_1234' }],
    ['hello', { guestId: 'g234567' }, { token: null, guestId: null }],
    ['hello', { guestId: 'bad id with spaces' }, { token: null, guestId: null }],
  ])('%s %j answers the state to the verified origin', async (kind, extra, state) => {
    const b = makeBridge();
    await b.send(kind, extra);
    expect(b.posted.slice(1)).toEqual([{ data: { type: 'korvel-auth-bridge:state', ...state }, target: 'https://mygame.korvel.ai' }]);
    expect(b.fetches).toEqual([{ url: '/api/play/vanity/resolve/?label=mygame', init: { credentials: 'omit' } }]);
  });

  it('keeps the first guest id, clears the token and forgets only the matching guest', async () => {
    const b = makeBridge();
    await b.send('set-token', { token: 'tok' });
    await b.send('hello', { guestId: 'first_guest' });
    await b.send('hello', { guestId: 'second_guest' });
    await b.send('forget-guest', { guestId: 'second_guest' });
    expect(b.store.get('korvel_play_guest_device')).toBe('first_guest');
    await b.send('forget-guest', { guestId: 'first_guest' });
    await b.send('clear-token');
    expect(b.posted.at(-1)!.data).toEqual({ type: 'korvel-auth-bridge:state', token: null, guestId: null });
    expect(b.fetches).toHaveLength(1); // verified once per origin
  });

  it.each([
    ['another window', {}, (b: any) => b.send('hello', { guestId: 'guest_1234' }, 'https://mygame.korvel.ai', { postMessage() {} })],
    ['plain http of a non-local site', {}, (b: any) => b.send('hello', {}, 'http://mygame.korvel.ai')],
    ['a reserved label', { known: ['api'] }, (b: any) => b.send('hello', {}, 'https://api.korvel.ai')],
    ['an unknown label', {}, (b: any) => b.send('hello', {}, 'https://other.korvel.ai')],
    ['two labels deep', { known: ['a.b'] }, (b: any) => b.send('hello', {}, 'https://a.b.korvel.ai')],
    ['the site itself', {}, (b: any) => b.send('hello', {}, 'https://korvel.ai')],
    ['a look-alike host', {}, (b: any) => b.send('hello', {}, 'https://mygame.korvel.ai.evil.example')],
    ['a label with a leading hyphen', { known: ['-x'] }, (b: any) => b.send('hello', {}, 'https://-x.korvel.ai')],
    ['a failed lookup', { status: 500 }, (b: any) => b.send('hello', {})],
    ['a network error', { networkError: true }, (b: any) => b.send('hello', {})],
    ['an unknown kind', {}, (b: any) => b.send('steal', {})],
    ['a set-token without token', {}, (b: any) => b.send('set-token', { token: '' })],
  ])('gives no answer to %s', async (_name, opts, act) => {
    const b = makeBridge(opts);
    await act(b);
    expect(b.posted).toHaveLength(1); // only "ready"
  });

  it.each([['hello'], [{ type: 'other:hello' }], [null], [{ type: 7 }]])('ignores the message %j', async (data) => {
    const b = makeBridge();
    b.raw(data);
    await new Promise((r) => setTimeout(r, 0));
    expect(b.posted).toHaveLength(1);
    expect(b.fetches).toHaveLength(0);
  });

  it('accepts http origins when the page itself is on a local host', async () => {
    const b = makeBridge({ page: 'http://localhost:5173/auth-bridge.html' });
    await b.send('hello', { guestId: 'guest_1234' }, 'http://mygame.localhost:5173');
    expect(b.posted.at(-1)!.target).toBe('http://mygame.localhost:5173');
  });

  it('still answers when storage is blocked', async () => {
    const b = makeBridge({ storageThrows: true });
    await b.send('set-token', { token: 'tok' });
    expect(b.posted.at(-1)!.data).toEqual({ type: 'korvel-auth-bridge:state', token: null, guestId: null });
  });
});
