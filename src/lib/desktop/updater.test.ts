import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  checkForUpdates,
  dismissUpdate,
  getUpdaterState,
  requestUpdateCheck,
  resetUpdaterForTests,
  restartToUpdate,
  startAutoUpdater,
  updatePanelVisible,
  type DownloadEvent,
  type OfferedUpdate,
  type UpdaterBackend,
} from './updater';
import { compareVersions } from './versions';

const LINUX_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15';
const WINDOWS_UA = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)';

function offer(events: DownloadEvent[] = [], over: Partial<OfferedUpdate> = {}): OfferedUpdate & { installs: number } {
  const o = {
    version: '1.2.0',
    body: 'Notes',
    installs: 0,
    async download(onEvent: (e: DownloadEvent) => void) {
      for (const e of events) {
        onEvent(e);
        vi.advanceTimersByTime(50);
      }
    },
    async install() {
      o.installs++;
    },
    ...over,
  };
  return o;
}

function backend(check: () => Promise<OfferedUpdate | null>, ua = LINUX_UA) {
  const b = {
    checks: 0,
    relaunches: 0,
    crumbs: [] as Array<{ level: string; message: string }>,
    check: async () => {
      b.checks++;
      return check();
    },
    relaunch: async () => {
      b.relaunches++;
    },
    userAgent: () => ua,
    now: () => Date.now(),
    breadcrumb: (c: { level: string; message: string }) => b.crumbs.push(c),
  };
  resetUpdaterForTests(b as UpdaterBackend);
  return b;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the update schedule and checks', () => {
  it('checks first after 3 s, then every 6 hours; a background "no update" leaves no trace', async () => {
    const b = backend(async () => null);
    startAutoUpdater();
    startAutoUpdater();
    await vi.advanceTimersByTimeAsync(2999);
    expect(b.checks).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(b.checks).toBe(1);
    expect(getUpdaterState().status).toBe('idle');
    expect(updatePanelVisible(getUpdaterState())).toBe(false);
    await vi.advanceTimersByTimeAsync(6 * 60 * 60 * 1000);
    expect(b.checks).toBe(2);
  });

  it('a manual check shows "up to date" for 4 s', async () => {
    backend(async () => null);
    await requestUpdateCheck();
    expect(getUpdaterState()).toMatchObject({ status: 'up-to-date', manual: true });
    expect(updatePanelVisible(getUpdaterState())).toBe(true);
    await vi.advanceTimersByTimeAsync(3999);
    expect(getUpdaterState().status).toBe('up-to-date');
    await vi.advanceTimersByTimeAsync(1);
    expect(getUpdaterState()).toMatchObject({ status: 'idle', manual: false });
  });

  it('two quick manual clicks start one check', async () => {
    let answer!: (v: null) => void;
    const b = backend(() => new Promise((r) => (answer = r)));
    const first = requestUpdateCheck();
    dismissUpdate();
    const second = requestUpdateCheck();
    expect(getUpdaterState()).toMatchObject({ status: 'checking', manual: true, dismissed: false });
    answer(null);
    await Promise.all([first, second]);
    expect(b.checks).toBe(1);
  });

  it.each([
    ['manual', true, { status: 'error', error: 'network down' }, 'error'],
    ['background', false, { status: 'idle', error: null }, 'warning'],
  ])('a failed %s check', async (kind, manual, expected, level) => {
    const b = backend(async () => Promise.reject(new Error('network down')));
    await checkForUpdates({ manual });
    expect(getUpdaterState()).toMatchObject(expected);
    expect(b.crumbs).toEqual([{ category: 'updater', level, message: `update ${kind} check failed: network down` }]);
  });

  it('a failure without a message shows the fallback text', async () => {
    backend(async () => Promise.reject({}));
    await requestUpdateCheck();
    expect(getUpdaterState().error).toBe('Could not check for updates');
  });
});

describe('downloading and restarting', () => {
  it('progress is published at most every 200 ms except the first and last, and ends at the total', async () => {
    const events: DownloadEvent[] = [{ event: 'Started', data: { contentLength: 20971520 } }];
    for (let i = 0; i < 10; i++) events.push({ event: 'Progress', data: { chunkLength: 1048576 } });
    events.push({ event: 'Finished' });
    const o = offer(events);
    backend(async () => o);
    const seen: Array<number | undefined> = [];
    const { subscribeUpdater } = await import('./updater');
    const stop = subscribeUpdater(() => seen.push(getUpdaterState().progress?.downloaded));
    await checkForUpdates();
    stop();
    const published = seen.filter((v, i) => v !== undefined && v !== seen[i - 1]);
    expect(published[0]).toBe(0);
    expect(published.at(-1)).toBe(20971520);
    expect(published.length).toBeLessThan(8);
    expect(getUpdaterState()).toMatchObject({ status: 'ready', installed: true, updateInfo: { version: '1.2.0', notes: 'Notes' } });
    expect(o.installs).toBe(1);
    // Background download until ready: the panel shows only now.
    expect(updatePanelVisible(getUpdaterState())).toBe(true);
  });

  it('"Later" hides a ready update; later checks do nothing; a manual check shows it again', async () => {
    const b = backend(async () => offer());
    await checkForUpdates();
    dismissUpdate();
    expect(getUpdaterState()).toMatchObject({ status: 'ready', dismissed: true });
    expect(updatePanelVisible(getUpdaterState())).toBe(false);
    await checkForUpdates();
    expect(b.checks).toBe(1);
    await requestUpdateCheck();
    expect(b.checks).toBe(1);
    expect(updatePanelVisible(getUpdaterState())).toBe(true);
  });

  it('on Windows the package installs at restart, then the program relaunches', async () => {
    const o = offer();
    const b = backend(async () => o, WINDOWS_UA);
    await checkForUpdates();
    expect(getUpdaterState().installed).toBe(false);
    await restartToUpdate();
    expect(o.installs).toBe(1);
    expect(b.relaunches).toBe(1);
  });

  it('a failed relaunch keeps the program running and says how to finish', async () => {
    const b = backend(async () => offer());
    b.relaunch = async () => Promise.reject('');
    await checkForUpdates();
    await restartToUpdate();
    expect(getUpdaterState()).toMatchObject({
      status: 'error',
      restarting: false,
      manual: true,
      error: 'Could not restart. Quit and reopen Korvel to finish the update.',
    });
  });

  it('nothing happens outside the desktop program', async () => {
    const b = backend(async () => null);
    resetUpdaterForTests(b as unknown as UpdaterBackend, false);
    await requestUpdateCheck();
    startAutoUpdater();
    await vi.advanceTimersByTimeAsync(10000);
    expect(b.checks).toBe(0);
  });
});

describe('version order', () => {
  it.each([
    ['1.2.0', '1.2.0-beta.2', 1],
    ['1.2.0-beta.10', '1.2.0-beta.2', 1],
    ['1.2.0-beta', '1.2.0-2', 1],
    ['1.2.0-beta', '1.2.0-beta.1', -1],
    ['v1.1.338', '1.1.338', 0],
    ['1.0.0', 'soon', 1],
    ['soon', '1.0.0', -1],
    ['x', 'y', 0],
    ['0.9.9', '1.0.0', -1],
  ])('%s vs %s', (a, b, want) => {
    expect(Math.sign(compareVersions(a, b))).toBe(want);
  });
});
