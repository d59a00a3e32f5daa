import { describe, expect, it, vi } from 'vitest';
import { fittedSize, formatConsoleLogs } from './capture';
import { frameAddress, frameVolume, nextRemount, previewSilenced, reloadGame } from './frameAddress';

describe('frame address', () => {
  it.each([
    ['https://play.x.example/g/abc/', 0, 0, 'https://play.x.example/g/abc/?iframe=0&refresh=0'],
    ['https://play.x.example/g/abc/?token=t1', 2, 5, 'https://play.x.example/g/abc/?token=t1&iframe=2&refresh=5'],
    ['https://play.x.example/g/abc/#level-2', 1, 0, 'https://play.x.example/g/abc/?iframe=1&refresh=0#level-2'],
    ['https://play.x.example/g/abc/?iframe=7&refresh=9', 1, 1, 'https://play.x.example/g/abc/?iframe=1&refresh=1'],
  ])('%s with n=%s k=%s', (url, n, k, expected) => expect(frameAddress(url, n, k)).toBe(expected));
  it('nothing for no build or a broken address', () => {
    expect(frameAddress(null, 0, 0)).toBeNull();
    expect(frameAddress('not a url', 0, 0)).toBeNull();
  });
  it('counts changes from one build to another only', () => {
    let n = 0;
    const seen: number[] = [];
    let prev: string | null = null;
    for (const url of [null, 'A', 'A', 'B', 'C', null, 'C']) {
      n = nextRemount(prev, url, n);
      prev = url;
      seen.push(n);
    }
    expect(seen).toEqual([0, 0, 0, 1, 2, 2, 2]);
  });
});

describe('silence rules', () => {
  const base = { tab: 'game', phone: false, phoneTab: 'chat' as const, playerOpen: false, manageOpen: false };
  it.each([
    [{}, false],
    [{ tab: 'assets' }, true],
    [{ tab: 'details' }, true],
    [{ manageOpen: true }, true],
    [{ playerOpen: true }, true],
    [{ phone: true }, true],
    [{ phone: true, phoneTab: 'preview' as const }, false],
  ])('%j silenced: %s', (over, expected) => expect(previewSilenced({ ...base, ...over })).toBe(expected));
  it('a silenced frame gets 0, else the clamped volume', () => {
    expect(frameVolume(0.6, true)).toBe(0);
    expect(frameVolume(0.6, false)).toBe(0.6);
    expect(frameVolume(3, false)).toBe(1);
  });
});

describe('reload', () => {
  it.each([
    [true, 'P', false],
    [false, 'P', true],
    [false, null, false],
  ])('newer build loaded %s, pending %s: applies pending %s, always reloads', async (loaded, pending, applies) => {
    const apply = vi.fn();
    const bump = vi.fn();
    await reloadGame({ reloadLatestBuild: async () => loaded, pendingGameUrl: pending, applyPendingGameUrl: apply, bumpRefresh: bump });
    expect(apply).toHaveBeenCalledTimes(applies ? 1 : 0);
    expect(bump).toHaveBeenCalledTimes(1);
  });
  it('a failed fetch still reloads the frame', async () => {
    const bump = vi.fn();
    await reloadGame({
      reloadLatestBuild: async () => Promise.reject(new Error('x')),
      pendingGameUrl: null,
      applyPendingGameUrl: vi.fn(),
      bumpRefresh: bump,
    });
    expect(bump).toHaveBeenCalledTimes(1);
  });
});

describe('captures', () => {
  it.each([
    [3000, 1000, { width: 1500, height: 500, scaled: true }],
    [1000, 800, { width: 1000, height: 800, scaled: false }],
    [1000, 3000, { width: 500, height: 1500, scaled: true }],
    [1500, 1500, { width: 1500, height: 1500, scaled: false }],
  ])('%sx%s fits as %j', (w, h, expected) => expect(fittedSize(w, h)).toEqual(expected));
  it('console lines', () => {
    expect(
      formatConsoleLogs([
        { level: 'error', message: 'boom' },
        { level: 'log', message: 'hi' },
      ]),
    ).toBe('[error] boom\n[log] hi');
    expect(formatConsoleLogs([])).toBeNull();
    expect(formatConsoleLogs('x')).toBeNull();
  });
});

describe('the game chat beside the preview', () => {
  it.each([
    [true, { public_id: 'abc' }, true],
    [false, { public_id: 'abc' }, false],
    [true, { public_id: '' }, false],
    [true, { public_id: 'abc', chat_enabled: false }, false],
    [true, { public_id: 'abc', organization: { id: 3 } }, false],
    [true, null, false],
  ])('feature %s, game %o: offered %s', async (feature, game, offered) => {
    const { gameChatOffered } = await import('./gameChat');
    expect(gameChatOffered(feature, game)).toBe(offered);
  });
});
