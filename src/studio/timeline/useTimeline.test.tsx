import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../lib/api/client';
import { clearTimelinePrefetch, httpTimelineClient, prefetchNewestPage } from './client';
import type { TimelineClient, TimelinePage } from './types';
import { clearTimelineStores, useTimeline } from './useTimeline';

vi.mock('../../auth/AuthProvider', () => ({ useAuth: () => ({ api: {} }) }));

const page = (n: number): TimelinePage => ({ contract: '1.2', items: [{ id: `chat:${n}`, pos: String(n), kind: 'prompt' }], changes: 'c' });

describe('newest-page prefetch', () => {
  afterEach(() => clearTimelinePrefetch());

  function fakeApi() {
    const get = vi.fn(async (path: string, config?: { params?: Record<string, unknown> }) => ({
      path,
      params: config?.params ?? {},
      n: get.mock.calls.length,
    }));
    return { api: { get } as unknown as ApiClient, get };
  }

  it('the first plain request takes a fresh prefetch once; scoped or paged requests never do', async () => {
    const { api, get } = fakeApi();
    prefetchNewestPage(api, 7);
    prefetchNewestPage(api, 7); // not repeated within 10 s
    expect(get).toHaveBeenCalledTimes(1);
    const client = httpTimelineClient(api, 7);
    await client.page({ before: 'b', page_size: 5 }, { helper: 'L' });
    expect(get).toHaveBeenLastCalledWith(
      '/games/7/timeline/',
      expect.objectContaining({ params: { before: 'b', page_size: 5, helper: 'L' } }),
    );
    expect(await client.page({})).toMatchObject({ n: 1 });
    expect(await client.page({})).toMatchObject({ n: 3 });
  });

  it('a prefetch older than 10 s is asked anew', async () => {
    const { api, get } = fakeApi();
    prefetchNewestPage(api, 7, Date.now() - 10_001);
    await httpTimelineClient(api, 7).page({});
    expect(get).toHaveBeenCalledTimes(2);
    prefetchNewestPage(api, 7);
    expect(get).toHaveBeenCalledTimes(3);
  });
});

describe('useTimeline', () => {
  afterEach(() => {
    clearTimelineStores();
    vi.useRealTimers();
  });

  it('shares one store and one poller per game, pokes when busy and stops on the last unmount', async () => {
    vi.useFakeTimers();
    const client: TimelineClient = { page: vi.fn(async () => page(1)), changes: vi.fn(async () => ({ contract: '1.2', cursor: 'c' })) };
    const a = renderHook(({ busy }) => useTimeline({ gameId: 1, client, busy }), { initialProps: { busy: false } });
    const b = renderHook(() => useTimeline({ gameId: 1, client }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(client.page).toHaveBeenCalledTimes(1);
    expect(a.result.current.store).toBe(b.result.current.store);
    expect(a.result.current.snapshot.items.map((i) => i.id)).toEqual(['chat:1']);
    a.rerender({ busy: true });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(client.changes).toHaveBeenCalledTimes(1);
    a.unmount();
    b.unmount();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(client.changes).toHaveBeenCalledTimes(1);
  });

  it('a failed first page sets failed until a poke loads it', async () => {
    vi.useFakeTimers();
    const page1 = vi
      .fn()
      .mockRejectedValueOnce(Object.assign(new Error('down'), { response: { status: 502 } }))
      .mockResolvedValue(page(2));
    const client: TimelineClient = { page: page1, changes: vi.fn(async () => ({ contract: '1.2' })) };
    const h = renderHook(() => useTimeline({ gameId: 2, client }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(h.result.current.failed).toBe(true);
    act(() => h.result.current.poke());
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(h.result.current.failed).toBe(false);
    expect(h.result.current.snapshot.loaded).toBe(true);
    h.unmount();
  });
});
