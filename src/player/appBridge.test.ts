import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppBridge, entrySurface, QUEUE_MAX, readAppMessage } from './appBridge';

const NONCE = 'n'.repeat(22);
const OTHER = 'o'.repeat(22);
const msg = (type: string, extra: Record<string, unknown> = {}) => ({ v: 1, type: `korvel-app:${type}`, nonce: NONCE, ...extra });

describe('messages from the application', () => {
  it.each([
    ['a welcome', msg('welcome', { features: ['haptics', 7, 'unknown'] }), { type: 'welcome', nonce: NONCE, features: ['haptics'] }],
    ['as a JSON string', JSON.stringify(msg('pause')), { type: 'pause', nonce: NONCE }],
    ['another version', { ...msg('pause'), v: 2 }, null],
    ['a short nonce', msg('pause', { nonce: 'n'.repeat(21) }), null],
    ['a nonce with a space', msg('pause', { nonce: `${'n'.repeat(22)} x` }), null],
    ['a long nonce', msg('pause', { nonce: 'n'.repeat(129) }), null],
    ['another prefix', { v: 1, type: 'app:pause', nonce: NONCE }, null],
    ['an unknown type', msg('exec'), null],
    ['not JSON', '{nope', null],
    ['a sound without a boolean', msg('sound', { muted: 'yes' }), null],
    [
      'a Token session',
      msg('session', { scheme: 'Token', token: 'abcdefgh12', guestId: 'guest_1234' }),
      { type: 'session', nonce: NONCE, scheme: 'Token', token: 'abcdefgh12', guestId: 'guest_1234' },
    ],
    [
      'a Bearer session',
      msg('session', { scheme: 'Bearer', token: 'eyJ.a-b_c~+/=', guestId: 'guest_1234' }),
      { type: 'session', nonce: NONCE, scheme: 'Bearer', token: 'eyJ.a-b_c~+/=', guestId: 'guest_1234' },
    ],
    [
      'a guest session',
      msg('session', { scheme: null, token: null, guestId: 'guest_1234' }),
      { type: 'session', nonce: NONCE, scheme: null, token: null, guestId: 'guest_1234' },
    ],
    ['a Basic scheme', msg('session', { scheme: 'Basic', token: 'abcdefgh12', guestId: 'guest_1234' }), null],
    [
      'a token with a space (header injection)',
      msg('session', { scheme: 'Token', token: 'abcdefgh\r\nX-Evil: 1', guestId: 'guest_1234' }),
      null,
    ],
    ['a short token', msg('session', { scheme: 'Token', token: 'abc', guestId: 'guest_1234' }), null],
    ['a scheme without a token', msg('session', { scheme: 'Token', token: null, guestId: 'guest_1234' }), null],
    ['a token without a scheme', msg('session', { scheme: null, token: 'abcdefgh12', guestId: 'guest_1234' }), null],
    ['a bad guest id', msg('session', { scheme: null, token: null, guestId: 'g/1' }), null],
    [
      'a start',
      msg('start', { gameId: 'abc_1', build: 'studio', running: true, surface: 'rail:app_home' }),
      { type: 'start', nonce: NONCE, gameId: 'abc_1', studio: true, running: true, surface: 'rail:app_home' },
    ],
    ['a start with a path for a game', msg('start', { gameId: '../1', build: 'live' }), null],
  ])('%s', (_name, raw, expected) => {
    expect(readAppMessage(raw, ['haptics'])).toEqual(expected);
  });

  it.each([
    ['app', 'app'],
    ['app_feed', 'app_feed'],
    [`app_${'a'.repeat(36)}`, `app_${'a'.repeat(36)}`],
    [`app_${'a'.repeat(37)}`, 'app'],
    ['rail:app_home', 'rail:app_home'],
    [`rail:app_${'a'.repeat(32)}`, 'app'],
    ['APP_X', 'app'],
    [null, 'app'],
  ])('entry surface %s reads %s', (value, expected) => {
    expect(entrySurface(value)).toBe(expected);
  });
});

describe('the bridge', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function rig(visible = true) {
    const sent: Array<Record<string, unknown>> = [];
    const bridge = new AppBridge('42', { post: (t) => sent.push(JSON.parse(t)), visible: () => visible });
    const got: string[] = [];
    bridge.handlers = {
      session: (m) => got.push(`session:${m.token}`),
      pause: () => got.push('pause'),
      sound: (muted) => got.push(`sound:${muted}`),
      reconnect: () => got.push('reconnect'),
      welcome: (f) => got.push(`welcome:${f.join(',')}`),
    };
    return { bridge, sent, got };
  }

  it('takes nothing before a welcome, then only messages with its nonce', () => {
    const { bridge, got } = rig();
    bridge.start();
    bridge.receive(msg('pause'));
    bridge.receive(msg('session', { scheme: 'Token', token: 'abcdefgh12', guestId: 'guest_1234' }));
    expect(got).toEqual([]);
    bridge.receive(msg('welcome'));
    bridge.receive(msg('pause', { nonce: OTHER }));
    bridge.receive(msg('sound', { muted: true }));
    expect(got).toEqual(['welcome:', 'sound:true']);
    bridge.dispose();
    bridge.receive(msg('pause'));
    expect(got).toEqual(['welcome:', 'sound:true']);
  });

  it('says hello at once and after 1, 2, 3 and 4 seconds until welcomed, then every 3 s while visible', () => {
    const { bridge, sent } = rig();
    bridge.start();
    vi.advanceTimersByTime(4000);
    expect(sent.filter((m) => m.type === 'korvel-app:hello')).toHaveLength(5);
    expect(sent[0]).toEqual({ v: 1, type: 'korvel-app:hello', gameId: '42' });
    vi.advanceTimersByTime(6000);
    expect(sent.filter((m) => m.type === 'korvel-app:hello')).toHaveLength(7);
    bridge.dispose();
  });

  it('queues what it sends before the welcome (the newest 32) and sends it with the nonce', () => {
    const { bridge, sent } = rig();
    for (let i = 0; i < QUEUE_MAX + 3; i++) bridge.send('game-error', { i });
    expect(sent).toEqual([]);
    bridge.receive(msg('welcome'));
    expect(sent).toHaveLength(QUEUE_MAX);
    expect(sent[0]).toEqual({ v: 1, type: 'korvel-app:game-error', i: 3, nonce: NONCE });
    bridge.dispose();
  });

  it('a new nonce replaces the old only while re-hello runs; after it, stale nonces are ignored', () => {
    const { bridge, got } = rig();
    bridge.start();
    bridge.receive(msg('welcome'));
    // Before re-hello starts, a second welcome with another nonce is ignored.
    bridge.receive(msg('welcome', { nonce: OTHER }));
    expect(bridge.nonce).toBe(NONCE);
    vi.advanceTimersByTime(4000);
    bridge.receive(msg('welcome', { nonce: OTHER }));
    expect(bridge.nonce).toBe(OTHER);
    expect(got).toEqual(['welcome:', 'welcome:', 'reconnect']);
    bridge.receive(msg('pause'));
    expect(got.at(-1)).toBe('reconnect');
    bridge.receive(msg('pause', { nonce: OTHER }));
    expect(got.at(-1)).toBe('pause');
    bridge.dispose();
  });

  it('game-ready restarts re-hello until the application repeats the nonce', () => {
    const { bridge, sent } = rig();
    bridge.start();
    bridge.receive(msg('welcome'));
    vi.advanceTimersByTime(4000);
    bridge.send('game-ready');
    expect(sent.at(-1)).toEqual({ v: 1, type: 'korvel-app:game-ready', nonce: NONCE });
    vi.advanceTimersByTime(3000);
    const hellos = () => sent.filter((m) => m.type === 'korvel-app:hello').length;
    const before = hellos();
    bridge.receive(msg('welcome'));
    vi.advanceTimersByTime(9000);
    expect(hellos()).toBe(before);
    bridge.dispose();
  });

  it('a hidden page does not re-hello', () => {
    const { bridge, sent } = rig(false);
    bridge.start();
    vi.advanceTimersByTime(20_000);
    expect(sent.filter((m) => m.type === 'korvel-app:hello')).toHaveLength(5);
    bridge.dispose();
  });
});
