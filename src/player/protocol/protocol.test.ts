import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createSafeStorage } from '../../lib/storage';
import { MemoryStorage } from '../../test/memoryStorage';

const createMemoryStorage = () => {
  const s = new MemoryStorage();
  return createSafeStorage(() => s);
};
import { bootstrapEndpoint, bootstrapLocale, buildBootstrap, buildIdOf, releaseOf, type BootstrapInput } from './bootstrap';
import { FrameHost, type FrameHostProps } from './frameHost';
import { acceptFrameMessage, readErrorReport } from './messages';

const PAGE = 'https://korvel.example/play/abc';
const GAME_SRC = 'https://play.korvel-content.example/g/0123456789abcdef/index.html';

function fakeFrame(src: string | null = GAME_SRC, sandbox: string | null = 'allow-scripts allow-same-origin') {
  const posted: Array<{ message: { type: string; [k: string]: unknown }; target: string }> = [];
  const win = { postMessage: (message: never, target: string) => posted.push({ message, target }) } as unknown as Window;
  const attrs: Record<string, string | null> = { src, sandbox };
  return {
    posted,
    win,
    attrs,
    frame: { contentWindow: win, getAttribute: (n: string) => attrs[n] ?? null },
  };
}

describe('acceptance of a frame message', () => {
  const f = fakeFrame();
  const other = {} as Window;
  it.each([
    ['from the frame at its source origin', f.win, 'https://play.korvel-content.example', { type: 'x' }, true],
    ['from another window', other, 'https://play.korvel-content.example', { type: 'x' }, false],
    ['from a foreign origin', f.win, 'https://evil.example', { type: 'x' }, false],
    ['from the page origin', f.win, 'https://korvel.example', { type: 'x' }, false],
    ['origin "null" while the sandbox allows same origin', f.win, 'null', { type: 'x' }, false],
    ['data that is not an object', f.win, 'https://play.korvel-content.example', 'korvel-ready', false],
    ['data without a string type', f.win, 'https://play.korvel-content.example', { type: 3 }, false],
  ])('%s', (_name, source, origin, data, ok) => {
    expect(acceptFrameMessage({ source, origin, data }, f.frame, PAGE)).toBe(ok);
  });

  it('takes origin "null" only from a frame sandboxed without same origin', () => {
    const opaque = fakeFrame(GAME_SRC, 'allow-scripts');
    expect(acceptFrameMessage({ source: opaque.win, origin: 'null', data: { type: 'x' } }, opaque.frame, PAGE)).toBe(true);
    const unsandboxed = fakeFrame(GAME_SRC, null);
    expect(acceptFrameMessage({ source: unsandboxed.win, origin: 'null', data: { type: 'x' } }, unsandboxed.frame, PAGE)).toBe(false);
  });

  it('resolves a relative source against the page', () => {
    const rel = fakeFrame('/local/game.html');
    expect(acceptFrameMessage({ source: rel.win, origin: 'https://korvel.example', data: { type: 'x' } }, rel.frame, PAGE)).toBe(true);
  });
});

describe('build id', () => {
  const D = 'korvel-content.example';
  it.each([
    ['https://play.korvel-content.example/g/0123456789AB/index.html?level=3', '0123456789ab'],
    ['https://play-eu2.korvel-content.example/slug/' + 'a'.repeat(64) + '/', 'a'.repeat(64)],
    ['https://play.korvel-content.example/_pt/tok123/g/0123456789ab', '0123456789ab'],
    ['https://play.korvel-content.example/g/0123456789a/index.html', null],
    ['https://play.korvel-content.example/a/b/0123456789ab/', null],
    ['https://play.korvel-content.example/g/' + 'a'.repeat(65) + '/', null],
    ['https://cdn.korvel-content.example/g/0123456789ab/', null],
    ['https://play.Other.example/g/0123456789ab/', null],
    ['https://play-EU.korvel-content.example/g/0123456789ab/', null],
    ['ftp://play.korvel-content.example/g/0123456789ab/', null],
    ['', null],
  ])('%s → %s', (src, id) => {
    expect(buildIdOf(src, D)).toBe(id);
  });

  it("sends the release only when the record's live build is the framed one", () => {
    const live = 'https://play.korvel-content.example/g/0123456789ab/';
    expect(releaseOf('0123456789ab', { live_release_number: 4, live_play_url: live }, D)).toBe(4);
    expect(releaseOf('ffffffffffff', { live_release_number: 4, live_play_url: live }, D)).toBeNull();
    expect(releaseOf('0123456789ab', { live_release_number: '4', live_play_url: live }, D)).toBeNull();
  });
});

describe('bootstrap selection', () => {
  const base: BootstrapInput = {
    signedIn: null,
    guest: null,
    pending: false,
    gameId: 7,
    playGameId: 'pub7',
    studio: false,
    locale: 'en',
    localeChosen: false,
    build: null,
    release: null,
    endpoint: 'https://api.korvel.example',
  };
  const signedIn = {
    play_game_id: 'play7',
    game_id: 7,
    token: 'sess',
    save_token: 'save',
    save_endpoint: 'https://save.example',
    player: { korvel_user_id: 1, display_name: 'Ada', is_guest: false },
    ads_enabled: true,
    ad_formats: ['rewarded'],
    ad_min_interval_ms: 60000,
    vanity_address: 'https://mygame.korvel.example',
  };

  it('a signed-in session carries its credentials and player, never more', () => {
    const b = buildBootstrap({ ...base, signedIn }, 'https://korvel.example')!;
    expect(b).toEqual({
      endpoint: 'https://api.korvel.example',
      gameId: 'play7',
      token: 'sess',
      saveEndpoint: 'https://save.example',
      saveToken: 'save',
      player: { korvel_user_id: 1, displayName: 'Ada', isGuest: false },
      vanityAddress: 'https://mygame.korvel.example',
      adsEnabled: true,
      adFormats: ['rewarded'],
      adMinIntervalMs: 60000,
      locale: 'en',
      localeChosen: false,
    });
  });

  it.each([
    ['session play id', { play_game_id: 'a', game_id: 1 }, 'pub7', 'a'],
    ['host public id next', { play_game_id: null, game_id: 1 }, 'pub7', 'pub7'],
    ['session integer id next', { play_game_id: null, game_id: 1 }, null, 1],
    ['the host integer id last', { play_game_id: null, game_id: null }, null, 7],
  ])('gameId of a signed-in bootstrap: %s', (_n, session, playGameId, want) => {
    expect(buildBootstrap({ ...base, playGameId, signedIn: session }, 'x')!.gameId).toBe(want);
  });

  it("host ad settings win over the session's, empty formats fall through", () => {
    const b = buildBootstrap({ ...base, signedIn, adsEnabled: false, adFormats: [], vanityAddress: '' }, 'x')!;
    expect(b.adsEnabled).toBe(false);
    expect(b.adFormats).toEqual(['rewarded']);
    expect(b.vanityAddress).toBe('https://mygame.korvel.example');
  });

  it('a guest session: save token equals its token, isGuest, rooms only when multiplayer', () => {
    const guest = { token: 'g-tok', endpoint: 'https://guest.example', play_game_id: null, player: { id: 'g1', display_name: 'Guest 4' } };
    const b = buildBootstrap({ ...base, guest }, 'x')!;
    expect(b).toMatchObject({ gameId: 'pub7', token: 'g-tok', saveToken: 'g-tok', saveEndpoint: 'https://guest.example' });
    expect(b.player).toEqual({ id: 'g1', displayName: 'Guest 4', isGuest: true });
    expect(b.multiplayer).toBeUndefined();
    const m = buildBootstrap({ ...base, guest: { ...guest, multiplayer: true } }, 'x')!;
    expect(m).toMatchObject({ multiplayer: true, roomEndpoint: 'https://guest.example', roomToken: 'g-tok' });
  });

  it('pending sends nothing; no session sends the offline bootstrap without token fields', () => {
    expect(buildBootstrap({ ...base, pending: true }, 'x')).toBeNull();
    const off = buildBootstrap({ ...base, guest: { token: 't' } }, 'x')!;
    expect(off).toEqual({ endpoint: 'https://api.korvel.example', gameId: 'pub7', offline: true, locale: 'en', localeChosen: false });
  });

  it.each([
    ['https://api.korvel.example/api', 'https://api.korvel.example'],
    ['https://api.korvel.example/api/', 'https://api.korvel.example'],
    ['/api', 'https://page.example'],
    ['javascript:alert(1)', 'https://page.example'],
  ])('endpoint of %s', (apiBase, want) => {
    expect(bootstrapEndpoint(apiBase, 'https://page.example')).toBe(want);
  });

  it.each([
    ['pt-BR', 'pt'],
    ['zh_CN', 'zh'],
    ['RU', 'ru'],
    ['', 'en'],
    [undefined, 'en'],
  ])('locale of %s', (lang, want) => {
    expect(bootstrapLocale(lang)).toBe(want);
  });
});

describe('error reports', () => {
  it.each([
    [{ type: 'game-error', message: 'x is undefined', line: 3 }, false, { type: 'game-error', message: 'x is undefined', lineno: 3 }],
    [{ type: 'crash' }, true, { type: 'crash', message: 'Unknown error' }],
    [{ type: 'log', message: 'TypeError: boom' }, false, { type: 'log', message: 'TypeError: boom' }],
    [{ type: 'log', errorType: 'crash', error: 'dead' }, true, { type: 'crash', message: 'dead' }],
  ])('%j', (data, crash, record) => {
    const report = readErrorReport(data)!;
    expect(report.crash).toBe(crash);
    expect(report.records[0]).toMatchObject(record);
  });

  it('takes a list of errors as is and ignores ordinary messages', () => {
    expect(readErrorReport({ type: 'error', errors: [{ type: 'crash' }] })).toEqual({ records: [{ type: 'crash' }], crash: true });
    expect(readErrorReport({ type: 'korvel-ready' })).toBeNull();
  });
});

describe('frame host sessions', () => {
  let f: ReturnType<typeof fakeFrame>;
  let calls: Array<{ path: string; body: Record<string, unknown>; resolve: (v: unknown) => void; reject: (e: unknown) => void }>;
  const api = {
    post: (path: string, body: unknown) =>
      new Promise((resolve, reject) => calls.push({ path, body: body as Record<string, unknown>, resolve, reject })),
  } as never;
  const props = (over: Partial<FrameHostProps> = {}): FrameHostProps => ({
    gameId: 7,
    playGameId: 'pub7',
    isAuthenticated: false,
    authLoading: false,
    studio: false,
    locale: 'en',
    localeChosen: false,
    build: null,
    release: null,
    ...over,
  });
  const make = (over: Partial<FrameHostProps> = {}) => {
    const host = new FrameHost(
      {
        api,
        frame: () => f.frame,
        pageHref: () => PAGE,
        storage: createMemoryStorage(),
        randomId: () => 'device-1',
        now: () => Date.now(),
      },
      props(over),
    );
    host.start();
    return host;
  };
  const bootstraps = () =>
    f.posted.filter((p) => p.message.type === 'korvel-bootstrap').map((p) => p.message.payload as Record<string, unknown>);
  const fromGame = (host: FrameHost, data: unknown) =>
    host.handleMessage({ source: f.win, origin: 'https://play.korvel-content.example', data });
  const settle = () => vi.advanceTimersByTimeAsync(0);

  beforeEach(() => {
    vi.useFakeTimers();
    f = fakeFrame();
    calls = [];
  });
  afterEach(() => vi.useRealTimers());

  it("a signed-out player gets a guest session with this device, sent to the frame's exact origin", async () => {
    make();
    expect(calls.map((c) => [c.path, c.body])).toEqual([['/play/guest-session/', { game_id: 7, device_id: 'device-1' }]]);
    calls[0].resolve({ token: 'g', endpoint: 'https://g.example', player: { id: 'p' } });
    await settle();
    expect(bootstraps()).toHaveLength(1);
    expect(bootstraps()[0]).toMatchObject({ token: 'g', saveToken: 'g', player: { isGuest: true } });
    expect(f.posted.every((p) => p.target === 'https://play.korvel-content.example')).toBe(true);
  });

  it('while auth is loading nothing is requested and no bootstrap is sent, even on request', async () => {
    const host = make({ authLoading: true });
    fromGame(host, { type: 'korvel-bootstrap-request' });
    await settle();
    expect(calls).toHaveLength(0);
    expect(bootstraps()).toHaveLength(0);
    host.update(props({ authLoading: false, isAuthenticated: true }));
    expect(calls.map((c) => c.path)).toEqual(['/play/session/']);
  });

  it('a guest answer without a token and a failed session both send the offline bootstrap', async () => {
    make();
    calls[0].resolve({ endpoint: 'e' });
    await settle();
    expect(bootstraps()[0]).toMatchObject({ offline: true, gameId: 'pub7' });
    const host = make({ isAuthenticated: true, studio: true });
    expect(calls[1].body).toEqual({ game_id: 7, studio: true });
    calls[1].reject(new Error('503'));
    await settle();
    expect(bootstraps()[1]).toMatchObject({ offline: true, studio: true });
    expect(host.session).toBeNull();
  });

  it('a change of game drops a pending answer', async () => {
    const host = make({ isAuthenticated: true });
    host.update(props({ isAuthenticated: true, gameId: 8 }));
    calls[0].resolve({ play_game_id: 'old', token: 't' });
    await settle();
    expect(bootstraps()).toHaveLength(0);
    calls[1].resolve({ play_game_id: 'new', token: 't' });
    await settle();
    expect(bootstraps().map((b) => b.gameId)).toEqual(['new']);
  });

  it('two refresh requests 10 s apart open one new session and resend for the second', async () => {
    const host = make({ isAuthenticated: true });
    calls[0].resolve({ play_game_id: 'p', token: 's1' });
    await settle();
    fromGame(host, { type: 'korvel-bootstrap-refresh' });
    expect(calls).toHaveLength(2);
    calls[1].resolve({ play_game_id: 'p', token: 's2' });
    await settle();
    await vi.advanceTimersByTimeAsync(10_000);
    fromGame(host, { type: 'korvel-bootstrap-refresh' });
    await settle();
    expect(calls).toHaveLength(2);
    expect(bootstraps().map((b) => b.token)).toEqual(['s1', 's2', 's2']);
    await vi.advanceTimersByTimeAsync(20_001);
    fromGame(host, { type: 'korvel-bootstrap-refresh' });
    expect(calls).toHaveLength(3);
  });

  it('a sign-in request: signed in answers true; signed out opens the dialog once and answers on close', async () => {
    const opened = vi.fn();
    const host = make({ onSignInRequest: opened });
    calls[0].resolve({ token: 'g', endpoint: 'e' });
    await settle();
    fromGame(host, { type: 'korvel-sign-in-request' });
    fromGame(host, { type: 'korvel-sign-in-request' });
    await settle();
    expect(opened).toHaveBeenCalledTimes(1);
    host.signInDialogClosed();
    expect(f.posted.some((p) => p.message.type === 'korvel-signed-in')).toBe(false);
    await settle();
    expect(f.posted.filter((p) => p.message.type === 'korvel-signed-in').map((p) => p.message.signedIn)).toEqual([false]);

    fromGame(host, { type: 'korvel-sign-in-request' });
    host.update(props({ onSignInRequest: opened, isAuthenticated: true }));
    expect(f.posted.filter((p) => p.message.type === 'korvel-signed-in').map((p) => p.message.signedIn)).toEqual([false, true]);
    calls[1].resolve({ play_game_id: 'p', token: 's' });
    await settle();
    fromGame(host, { type: 'korvel-sign-in-request' });
    await settle();
    expect(calls).toHaveLength(3);
    calls[2].resolve({ play_game_id: 'p', token: 's3' });
    await settle();
    expect(f.posted.filter((p) => p.message.type === 'korvel-signed-in').map((p) => p.message.signedIn)).toEqual([false, true, true]);
  });

  it('a dialog that closes because the player signed in answers true, once', async () => {
    const opened = vi.fn();
    const host = make({ onSignInRequest: opened });
    fromGame(host, { type: 'korvel-sign-in-request' });
    await settle();
    host.signInDialogClosed();
    host.update(props({ onSignInRequest: opened, isAuthenticated: true }));
    await settle();
    expect(f.posted.filter((p) => p.message.type === 'korvel-signed-in').map((p) => p.message.signedIn)).toEqual([true]);
  });

  it('without a handler, or in the app host, the sign-in answer is false at once', async () => {
    const host = make({ refuseSignIn: true, onSignInRequest: vi.fn() });
    fromGame(host, { type: 'korvel-sign-in-request' });
    await settle();
    expect(f.posted.find((p) => p.message.type === 'korvel-signed-in')?.message.signedIn).toBe(false);
  });

  it.each([
    ['no handler', undefined, { requestId: 'r1' }, { requestId: 'r1', shown: false, reason: 'not_configured' }],
    ['shown', () => ({ shown: true }), { request_id: 'r2' }, { requestId: 'r2', shown: true, reason: 'ok' }],
    ['declined', () => ({ shown: false }), { requestId: 'r3' }, { requestId: 'r3', shown: false, reason: 'declined' }],
    ['own reason', () => ({ shown: false, reason: 'cap' }), { requestId: 'r4' }, { requestId: 'r4', shown: false, reason: 'cap' }],
    ['failure', () => Promise.reject(new Error('x')), { requestId: 'r5' }, { requestId: 'r5', shown: false, reason: 'declined' }],
  ])('an ad request: %s', async (_n, showAd, req, answer) => {
    const host = make({ showAd: showAd as never });
    fromGame(host, { type: 'korvel-ad-request', ...req });
    await settle();
    expect(f.posted.find((p) => p.message.type === 'korvel-ad-show')?.message).toEqual({ type: 'korvel-ad-show', ...answer });
  });

  it('an ad request without an id and messages from elsewhere are ignored', async () => {
    const host = make();
    fromGame(host, { type: 'korvel-ad-request' });
    host.handleMessage({ source: f.win, origin: 'null', data: { type: 'korvel-bootstrap-request' } });
    host.handleMessage({ source: {} as Window, origin: 'https://play.korvel-content.example', data: { type: 'korvel-bootstrap-request' } });
    await settle();
    expect(f.posted).toHaveLength(0);
  });

  it('a frame source without a web origin is never posted to', async () => {
    f = fakeFrame('about:blank');
    make({ isAuthenticated: true });
    calls[0].resolve({ token: 't' });
    await settle();
    expect(f.posted).toHaveLength(0);
  });
});
