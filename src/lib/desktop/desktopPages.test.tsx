import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DesktopOfflineGate } from '../../app/DesktopOfflineGate';
import { AuthProvider } from '../../auth/AuthProvider';
import { availability, machineArch, machinePlatform, windowsInstaller } from './desktopDownloads';
import { setDesktopFlagForTests } from './desktopShell';
import { gateDelayS, probeApi, PROBE_TIMEOUT_MS } from './offlineGate';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { Session } from '../../auth/session';

describe('the offline gate', () => {
  it.each([
    [1, 5],
    [2, 10],
    [3, 20],
    [4, 40],
    [5, 60],
    [9, 60],
    [0, 5],
    [-3, 5],
    [Number.NaN, 5],
  ])('after %s failed attempts waits %s s', (attempt, seconds) => {
    expect(gateDelayS(attempt)).toBe(seconds);
  });

  it('probes /users/me/ without credentials; any answer is reachable, an error or the time-out is not', async () => {
    const calls: Array<[string, RequestInit | undefined]> = [];
    const answered = await probeApi(async (url, init) => (calls.push([String(url), init]), new Response(null)), 'https://api.x/api//');
    expect(answered).toBe(true);
    expect(calls[0][0]).toBe('https://api.x/api/users/me/');
    expect(calls[0][1]).toMatchObject({ mode: 'no-cors', credentials: 'omit', cache: 'no-store' });
    expect(await probeApi(async () => Promise.reject(new TypeError('Failed to fetch')), 'https://api.x/api')).toBe(false);
    vi.useFakeTimers();
    const hanging = probeApi(
      (_u, init) => new Promise((_r, reject) => init?.signal?.addEventListener('abort', () => reject(new Error('aborted')))),
      'https://a/api',
      8000,
    );
    await vi.advanceTimersByTimeAsync(8000);
    expect(await hanging).toBe(false);
    vi.useRealTimers();
  });

  describe('on screen', () => {
    beforeEach(() => {
      vi.useFakeTimers();
      setDesktopFlagForTests(true);
    });
    afterEach(() => {
      vi.useRealTimers();
      setDesktopFlagForTests(false);
    });

    const tick = async (seconds: number) => {
      for (let i = 0; i < seconds; i++) await act(async () => vi.advanceTimersByTimeAsync(1000));
    };

    it('counts down from 5 s, retries, widens to 10 s after a manual retry fails, and leaves for good once the API answers', async () => {
      const answers = [false, false, false, true];
      const probe = vi.fn(async () => answers.shift() ?? true);
      const session = new Session({ storage: { get: () => null } as never } as never);
      vi.spyOn(session, 'getState').mockReturnValue({ user: null, loading: false, connectionProblem: null } as never);
      render(
        <QueryClientProvider client={new QueryClient()}>
          <AuthProvider session={session} bridge={null}>
            <DesktopOfflineGate probe={probe} />
          </AuthProvider>
        </QueryClientProvider>,
      );
      await act(async () => {});
      expect(screen.getByRole('alertdialog', { name: 'Unable to reach our servers' })).toBeTruthy();
      expect(screen.getByText('Trying again in 5s')).toBeTruthy();
      await tick(5);
      expect(probe).toHaveBeenCalledTimes(2);
      expect(screen.getByText('Trying again in 10s')).toBeTruthy();
      await act(async () => screen.getByRole('button', { name: 'Retry connection' }).click());
      expect(probe).toHaveBeenCalledTimes(3);
      expect(screen.getByText('Trying again in 10s')).toBeTruthy();
      await tick(10);
      expect(probe).toHaveBeenCalledTimes(4);
      expect(screen.queryByRole('alertdialog')).toBeNull();
      await act(async () => vi.advanceTimersByTimeAsync(120000));
      expect(probe).toHaveBeenCalledTimes(4);
    }, 30000);

    it.each([
      { name: 'reached: no probe at all', reached: true, shown: false, probes: 0 },
      { name: 'not reached: the screen, then the probe on schedule', reached: false, shown: true, probes: 1 },
      { name: 'no answer within the probe time: the screen, then the probe on schedule', reached: null, shown: true, probes: 1 },
    ])('the first attempt takes the answer of the user check at start; $name', async ({ reached, shown, probes }) => {
      const probe = vi.fn(async () => true);
      const session = new Session({ storage: { get: () => null } as never } as never);
      vi.spyOn(session, 'getState').mockReturnValue({ user: null, loading: false, connectionProblem: null } as never);
      // null: a user check that never settles, as on a network that drops every packet.
      vi.spyOn(session, 'reachedAtStart').mockReturnValue(reached === null ? new Promise<boolean>(() => {}) : Promise.resolve(reached));
      render(
        <QueryClientProvider client={new QueryClient()}>
          <AuthProvider session={session} bridge={null}>
            <DesktopOfflineGate probe={probe} />
          </AuthProvider>
        </QueryClientProvider>,
      );
      await act(async () => {});
      if (reached === null) {
        expect(screen.queryByRole('alertdialog')).toBeNull();
        await act(async () => vi.advanceTimersByTimeAsync(PROBE_TIMEOUT_MS));
      }
      expect(screen.queryByRole('alertdialog') !== null).toBe(shown);
      expect(probe).not.toHaveBeenCalled();
      await tick(5);
      expect(probe).toHaveBeenCalledTimes(probes);
      expect(screen.queryByRole('alertdialog')).toBeNull();
    });
  });
});

describe('release helpers', () => {
  it.each([
    [{ version: '1.2.0', downloads: ['macos', 'linux'] }, 'linux', true],
    [{ version: '1.2.0', downloads: ['macos'] }, 'windows', false],
    [{ version: '0.9.0', downloads: ['macos'] }, 'macos', false],
    [{ version: '1.0.0', platforms: ['darwin-aarch64', 'windows-x86_64'] }, 'windows', true],
    [{ version: '1.0.0', platforms: ['darwin-aarch64'] }, 'windows-arm64', false],
    [{ version: '1.0.0', platforms: ['linux-x86_64'] }, 'linux', true],
    [null, 'macos', false],
  ] as const)('%j has %s: %s', (release, platform, want) => {
    expect(availability(release as never).has(platform)).toBe(want);
  });

  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 'macos'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'linux'],
    ['Mozilla/5.0 (Linux; Android 14)', 'other'],
  ])('%s is %s', (ua, want) => {
    expect(machinePlatform(ua)).toBe(want);
  });

  it('an Arm Windows machine gets the Arm installer only when it is published', async () => {
    const arm = { userAgentData: { getHighEntropyValues: async () => ({ architecture: 'arm' }) } };
    expect(await machineArch(arm)).toBe('aarch64');
    expect(await machineArch({ userAgentData: { getHighEntropyValues: async () => Promise.reject(new Error('no')) } })).toBe('x86_64');
    expect(await machineArch({})).toBe('x86_64');
    const a = availability({ version: '1.2.0', downloads: ['windows', 'windows-arm64'] });
    expect(windowsInstaller('aarch64', a.has)).toBe('windows-arm64');
    expect(windowsInstaller('aarch64', availability({ version: '1.2.0', downloads: ['windows'] }).has)).toBe('windows');
  });
});
