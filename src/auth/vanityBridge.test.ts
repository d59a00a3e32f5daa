import { createSafeStorage } from '../lib/storage/safeStorage';
import { MemoryStorage } from '../test/memoryStorage';
import { authBridgeClient, setAuthBridgeClient } from './bridgeClient';
import { BRIDGE_PREFIX, parentOrigin, readVanityBoot, startVanityAuthBridge } from './vanityBridge';

const SITE = 'https://korvel.example';

/** A window on a game's own address whose frames and messages the test controls. */
function gameWindow(href = 'https://frog-jump.korvel.example/') {
  const url = new URL(href);
  const listeners: ((e: MessageEvent) => void)[] = [];
  const win = {
    location: { protocol: url.protocol, hostname: url.hostname, port: url.port },
    document,
    addEventListener: (type: string, fn: (e: MessageEvent) => void) => type === 'message' && listeners.push(fn),
  } as unknown as Window;
  const sent: { data: Record<string, unknown>; target: string }[] = [];
  const frame = () => document.querySelector<HTMLIFrameElement>('iframe[src$="/auth-bridge.html"]')!;
  const spyFrame = () => {
    frame().contentWindow!.postMessage = ((data: Record<string, unknown>, target: string) =>
      sent.push({ data, target })) as Window['postMessage'];
  };
  const deliver = (data: unknown, { origin = SITE, source = frame().contentWindow as unknown } = {}) =>
    listeners.forEach((fn) => fn({ data, origin, source } as MessageEvent));
  return { win, sent, frame, spyFrame, deliver };
}

function storage() {
  const backing = new MemoryStorage();
  return createSafeStorage(() => backing);
}

afterEach(() => {
  document.querySelectorAll('iframe').forEach((f) => f.remove());
  setAuthBridgeClient(null);
  document.documentElement.removeAttribute('data-vanity-boot');
});

describe('auth bridge on a game address', () => {
  it.each([
    { href: 'https://frog-jump.korvel.example/', want: 'https://korvel.example' },
    { href: 'http://game.localhost:5173/', want: 'http://localhost:5173' },
    { href: 'http://localhost:5173/', want: null },
    { href: 'http://127.0.0.1:8080/', want: null },
    { href: 'http://[::1]:8080/', want: null },
    // Only a configured site domain serves the bridge: never the parent of any other host.
    { href: 'https://korvel.example/', want: null },
    { href: 'https://a.b.korvel-games.example:8443/', want: 'https://korvel-games.example:8443' },
    { href: 'https://frog.attacker.example/', want: null },
    { href: 'https://frog.korvel.example.attacker.example/', want: null },
    { href: 'https://frog.notkorvel.example/', want: null },
  ])('parent origin of $href', ({ href, want }) => {
    const u = new URL(href);
    expect(parentOrigin({ protocol: u.protocol, hostname: u.hostname, port: u.port })).toBe(want);
  });

  it.each([
    { attr: null, want: null },
    { attr: '{"ref":"frog-jump","lang":"ru"}', want: { ref: 'frog-jump', lang: 'ru' } },
    { attr: '{"ref":""}', want: null },
    { attr: '{broken', want: null },
  ])('boot record $attr', ({ attr, want }) => {
    if (attr !== null) document.documentElement.setAttribute('data-vanity-boot', attr);
    expect(readVanityBoot()).toEqual(want);
  });

  it('says hello with the guest id, stores what the site tells, and then carries sign-ins out', async () => {
    const g = gameWindow();
    const store = storage();
    store.set('korvel_play_guest_device', 'guest-local-1');
    const done = startVanityAuthBridge({ win: g.win, storage: store, waitMs: 10_000 });
    expect(g.frame().getAttribute('src')).toBe(`${SITE}/auth-bridge.html`);
    expect(g.frame().style.width).toBe('0px');
    g.spyFrame();
    g.deliver({ type: `${BRIDGE_PREFIX}ready` });
    expect(g.sent).toEqual([{ data: { type: `${BRIDGE_PREFIX}hello`, guestId: 'guest-local-1' }, target: SITE }]);
    g.deliver({ type: `${BRIDGE_PREFIX}state`, token: 'abc123def', guestId: 'guest-site-22' });
    await done;
    expect(store.get('auth_token')).toBe('abc123def');
    expect(store.get('korvel_play_guest_device')).toBe('guest-site-22');

    const client = authBridgeClient()!;
    client.setToken('newkey');
    client.forgetGuest('guest-site-22');
    client.clearToken();
    expect(g.sent.slice(1)).toEqual([
      { data: { type: `${BRIDGE_PREFIX}set-token`, token: 'newkey' }, target: SITE },
      { data: { type: `${BRIDGE_PREFIX}forget-guest`, guestId: 'guest-site-22' }, target: SITE },
      { data: { type: `${BRIDGE_PREFIX}clear-token` }, target: SITE },
    ]);
  });

  it.each([
    { name: 'another origin', data: { type: `${BRIDGE_PREFIX}state`, token: 'evil' }, from: { origin: 'https://evil.example' } },
    { name: 'another window of the site', data: { type: `${BRIDGE_PREFIX}state`, token: 'evil' }, from: { source: window } },
    { name: 'a type without the prefix', data: { type: 'state', token: 'evil' }, from: {} },
    { name: 'a token with markup', data: { type: `${BRIDGE_PREFIX}state`, token: '<img onerror=x>' }, from: {} },
  ])('ignores $name', async ({ data, from }) => {
    const g = gameWindow();
    const store = storage();
    store.set('auth_token', 'mine');
    const done = startVanityAuthBridge({ win: g.win, storage: store, waitMs: 20 });
    g.deliver(data, from);
    await done;
    expect(store.get('auth_token')).toBe('mine');
  });

  it('a site that is signed out removes the local key; no answer in time leaves it', async () => {
    const quiet = gameWindow();
    const kept = storage();
    kept.set('auth_token', 'mine');
    await startVanityAuthBridge({ win: quiet.win, storage: kept, waitMs: 20 });
    expect(kept.get('auth_token')).toBe('mine');
    quiet.frame().remove();

    const g = gameWindow();
    const store = storage();
    store.set('auth_token', 'stale');
    const done = startVanityAuthBridge({ win: g.win, storage: store, waitMs: 10_000 });
    g.deliver({ type: `${BRIDGE_PREFIX}state`, token: null, guestId: null });
    await done;
    expect(store.get('auth_token')).toBeNull();
  });

  it.each(['http://localhost:5173/', 'https://mygame.custom-host.example/'])(
    '%s (not under a site domain) gets no bridge',
    async (href) => {
      const g = gameWindow(href);
      const store = storage();
      store.set('korvel_play_guest_device', 'guest-local-1');
      await startVanityAuthBridge({ win: g.win, storage: store });
      expect(document.querySelector('iframe')).toBeNull();
      expect(authBridgeClient()).toBeNull();
    },
  );
});
