// The shell's two lists poll only while the user socket cannot keep them current.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { api } from '../lib/api';
import { resetShellFallbacks, useRailGames, useUnreadCounts } from './shellQueries';
import { useSignedInStore } from './socket/signedInEvents';
import type { SocketStatus } from './socket/userSocket';

function rig(status: SocketStatus) {
  const calls: string[] = [];
  vi.spyOn(api, 'get').mockImplementation(async (path: string) => {
    calls.push(path);
    return path === '/me/games/' ? { results: [] } : { total: 0, ai: 0, players: 0, chats: 0 };
  });
  act(() => useSignedInStore.getState().setSocketStatus(status));
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
  renderHook(
    () => {
      useUnreadCounts();
      useRailGames();
    },
    { wrapper },
  );
  const count = (path: string) => calls.filter((c) => c === path).length;
  return { counts: () => ({ unread: count('/activity/unread/'), games: count('/me/games/') }) };
}

beforeEach(() => {
  vi.useFakeTimers();
  resetShellFallbacks();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  act(() => useSignedInStore.getState().setSocketStatus('idle'));
});

describe('shell polling', () => {
  test.each([
    // socket status, reads in the first 120 s after the first one (unread every 60 s, rail games every 30 s)
    ['open: the socket keeps both current', 'open', { unread: 1, games: 1 }],
    ['unavailable (the ticket was refused): both poll', 'unavailable', { unread: 3, games: 5 }],
    ['reconnecting: counts stay, games poll', 'reconnecting', { unread: 1, games: 5 }],
  ] as const)('%s', async (_name, status, expected) => {
    const r = rig(status);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(r.counts()).toEqual({ unread: 1, games: 1 });
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    expect(r.counts()).toEqual(expected);
  });

  test('the socket becoming unavailable starts the polling', async () => {
    const r = rig('open');
    await act(() => vi.advanceTimersByTimeAsync(90_000));
    expect(r.counts()).toEqual({ unread: 1, games: 1 });
    act(() => useSignedInStore.getState().setSocketStatus('unavailable'));
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(r.counts()).toEqual({ unread: 2, games: 3 });
  });
});
