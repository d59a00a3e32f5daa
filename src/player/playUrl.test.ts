import { describe, expect, it } from 'vitest';
import { createSafeStorage } from '../lib/storage';
import { MemoryStorage } from '../test/memoryStorage';
import { createAudioStore, effectiveVolume, readAudio } from './audio';
import { canonicalRewrite } from './canonical';
import { localeChosen } from './GameFrame';
import { vanitySiteOrigin } from './PlayerShell';
import {
  buildAllowList,
  engineOriginOf,
  PLAYER_ALLOW,
  PLAYER_SANDBOX,
  PREVIEW_SANDBOX,
  playUrlOf,
  safeFrameSource,
  shellSource,
  withPageQuery,
} from './playUrl';

const ENGINES = { v1: 'https://engine.example', v2: 'https://engine2.example' };
const PAGE = 'https://korvel.example/play/p1?level=3';

describe('play URL of a game', () => {
  it.each([
    ['desktop tier', { platform_tier: 'desktop', download_url: 'https://x.example/' }, null],
    ['download URL with a trailing slash', { download_url: ' https://play.example/g/abc/ ' }, 'https://play.example/g/abc/index.html'],
    ['live play URL next', { download_url: null, live_play_url: 'https://play.example/g/abc/' }, 'https://play.example/g/abc/index.html'],
    ['empty download URL with an engine name: not ready', { download_url: '', engine_game_name: 'orbit' }, null],
    ['no engine name', {}, null],
    ['engine v1', { engine_game_name: 'orbit' }, 'https://engine.example/play/orbit/'],
    ['engine v2', { engine_game_name: 'orbit', engine_version: 'v2' }, 'https://engine2.example/play/orbit/'],
    ['own engine URL', { engine_game_name: 'orbit', engine_play_url: 'https://e3.example' }, 'https://e3.example/play/orbit/'],
  ])('%s', (_n, game, want) => {
    expect(playUrlOf(game, ENGINES)).toBe(want);
  });

  // The media kit and the live artwork build their file addresses on this origin too.
  it.each([
    ['no record', null, 'https://engine.example'],
    ['first engine', { engine_version: 'v1' }, 'https://engine.example'],
    ['second engine', { engine_version: 'v2' }, 'https://engine2.example'],
    ['own origin wins, trailing slash dropped', { engine_version: 'v2', engine_play_url: 'https://e3.example/' }, 'https://e3.example'],
    ['blank own origin falls back', { engine_version: 'v2', engine_play_url: '  ' }, 'https://engine2.example'],
  ])('engine origin: %s', (_n, game, want) => {
    expect(engineOriginOf(game, ENGINES)).toBe(want);
  });

  it('the allow list adds the motion sensors once', () => {
    expect(PLAYER_ALLOW).toBe('fullscreen; autoplay; gamepad; pointer-lock; xr-spatial-tracking; accelerometer; gyroscope');
    expect(buildAllowList(' fullscreen;; gyroscope ;')).toBe('fullscreen; gyroscope; accelerometer');
  });

  it("the studio's preview keeps the player's rules except popups, and neither may navigate the page above", () => {
    expect(PREVIEW_SANDBOX).toBe('allow-scripts allow-modals allow-same-origin allow-forms allow-pointer-lock');
    for (const list of [PLAYER_SANDBOX, PREVIEW_SANDBOX]) expect(list).not.toMatch(/allow-top-navigation/);
  });
});

describe('which sources may be framed', () => {
  it.each([
    ['https elsewhere', 'https://play.example/g/index.html', false, 'https://play.example/g/index.html'],
    ['javascript', 'javascript:alert(1)', true, null],
    ['data', 'data:text/html,<script>alert(1)</script>', true, null],
    ["the page's own origin", 'https://korvel.example/evil.html', true, null],
    ["relative, so the page's origin", '/evil.html', true, null],
    ['plain http elsewhere', 'http://play.example/g/', true, null],
    ['loopback http in a test build', 'http://127.0.0.1:5000/g/', true, 'http://127.0.0.1:5000/g/'],
    ['loopback http in a production build', 'http://127.0.0.1:5000/g/', false, null],
    ['credentials in the address', 'https://user:pw@play.example/g/', false, null],
    ['nothing', '', false, null],
  ])('%s', (_n, src, loopback, want) => {
    expect(safeFrameSource(src, PAGE, loopback)).toBe(want);
  });

  it.each([
    [
      'level reaches the game, secrets do not',
      'https://g.example/i.html',
      '?level=3&token=abc&ticket=t&code=c&state=s&ab=b&TOKEN=x',
      'https://g.example/i.html?level=3',
    ],
    [
      "the source's own query and fragment stay",
      'https://g.example/i.html?mode=a#start',
      '?mode=b&seed=7',
      'https://g.example/i.html?mode=a&seed=7#start',
    ],
    ['values are encoded, not pasted', 'https://g.example/i.html', '?x=%26admin%3D1', 'https://g.example/i.html?x=%26admin%3D1'],
  ])('page query: %s', (_n, src, search, want) => {
    expect(withPageQuery(src, search)).toBe(want);
  });

  it('the query rides along on play and launch only', () => {
    const game = { download_url: 'http://127.0.0.1:9/g/' };
    const page = 'http://127.0.0.1:8/play/p1?level=3';
    expect(shellSource(game, 'play', undefined, page)).toBe('http://127.0.0.1:9/g/index.html?level=3');
    expect(shellSource(game, 'preview', undefined, page)).toBe('http://127.0.0.1:9/g/index.html');
  });
});

describe('sound setting', () => {
  const stores = () => {
    const l = new MemoryStorage();
    const s = new MemoryStorage();
    return { l, s, local: createSafeStorage(() => l), session: createSafeStorage(() => s) };
  };

  it.each([
    ['stored value', { korvel_play_audio: '{"volume":0.4,"muted":true}' }, {}, { volume: 0.4, muted: true }],
    ['studio preview volume', {}, { 'studio-game-preview-volume': '0.3' }, { volume: 0.3, muted: false }],
    ['preview volume 0 reads as muted at 1', {}, { 'studio-game-preview-volume': '0' }, { volume: 1, muted: true }],
    ['nothing', {}, {}, { volume: 1, muted: false }],
    ['out of range', { korvel_play_audio: '{"volume":7}' }, {}, { volume: 1, muted: false }],
  ])('%s', (_n, local, session, want) => {
    const st = stores();
    for (const [k, v] of Object.entries(local)) st.l.setItem(k, v as string);
    for (const [k, v] of Object.entries(session)) st.s.setItem(k, v as string);
    expect(readAudio(st.local, st.session)).toEqual(want);
  });

  it('volume 0 mutes in effect, "Sound on" then restores full volume; another tab\'s write is picked up', () => {
    const st = stores();
    const a = createAudioStore(st.local, st.session);
    a.setVolume(0);
    expect(effectiveVolume(a.get())).toBe(0);
    a.toggleMute();
    expect(a.get()).toEqual({ volume: 1, muted: false });
    a.toggleMute();
    expect(a.get()).toEqual({ volume: 1, muted: true });
    a.setMuted(false);
    expect(effectiveVolume(a.get())).toBe(1);

    const other = createAudioStore(st.local, st.session);
    let heard = 0;
    other.subscribe(() => heard++);
    a.setVolume(0.25);
    other.reload();
    expect(other.get()).toEqual({ volume: 0.25, muted: false });
    expect(heard).toBe(1);
  });
});

describe('addresses on the page', () => {
  it.each([
    [{ protocol: 'https:', hostname: 'orbit.korvel.example', port: '' }, 'https://korvel.example'],
    [{ protocol: 'https:', hostname: 'a.b.korvel-games.example', port: '' }, 'https://korvel-games.example'],
    [{ protocol: 'https:', hostname: 'orbit.attacker.example', port: '' }, 'https://site.example'],
    [{ protocol: 'https:', hostname: 'korvel.example.attacker.example', port: '' }, 'https://site.example'],
  ])("site origin on a game's own address %j", (loc, want) => {
    expect(vanitySiteOrigin(loc, ['korvel.example', 'korvel-games.example'], 'https://site.example')).toBe(want);
  });

  it.each([
    ['/ru/play/x', 'ru', null, true],
    ['/play/x', 'en', 'en', true],
    ['/play/x', 'en', null, false],
    ['/play/x', 'ru', 'en', false],
  ])('language chosen on %s (%s, picked %s)', (path, lang, picked, want) => {
    expect(localeChosen(path, lang, picked)).toBe(want);
  });

  it.each([
    [
      'legacy integer id',
      { id: 5, public_id: 'pub5', resolved_via_legacy_numeric_id: true },
      '5',
      'play',
      '/ru/play/5',
      { path: '/ru/play/pub5', ref: 'pub5', legacy: true },
    ],
    ['already the public id', { id: 5, public_id: 'pub5', resolved_via_legacy_numeric_id: false }, 'pub5', 'play', '/play/pub5', null],
    [
      'renamed slug',
      { id: 5, slug: 'new', is_public: true },
      'slug:old',
      'play',
      '/game/old/play',
      { path: '/game/new/play', ref: 'slug:new', legacy: false },
    ],
    ['same slug', { id: 5, slug: 'old', is_public: true }, 'slug:old', 'play', '/game/old/play', null],
    ['slug on another surface', { id: 5, slug: 'new' }, 'slug:old', 'launch', '/game/old/play', null],
  ])('canonical rewrite: %s', (_n, game, ref, surface, path, want) => {
    expect(canonicalRewrite(game, ref, surface, path)).toEqual(want);
  });
});
