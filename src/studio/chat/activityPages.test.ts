import { renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { ApiClient } from '../../lib/api/client';
import type { ActivityEntry } from '../agent/types';
import {
  loadOlderActivity,
  MAX_FOLLOWED_PAGES,
  olderActivity,
  useActivityPages,
  useRunActivity,
  type ActivityPageQuery,
  type FetchActivityPage,
} from './activityPages';

const entry = (seq: number) => ({ entry_id: `e${seq}`, seq, type: 'tool_use', message: `Step ${seq}` });
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => entry(from + i));

/** A server holding seq 1..n, answering newest-first pages below `before_seq`. */
function server(n: number, size = 100) {
  const asked: ActivityPageQuery[] = [];
  const fetchPage: FetchActivityPage = async (q) => {
    asked.push(q);
    const below = range(1, n).filter((e) => q.before_seq === undefined || e.seq < q.before_seq);
    return { entries: below.slice(-size), has_more: below.length > size };
  };
  return { asked, fetchPage };
}

describe('older activity pages', () => {
  it.each([
    ['a truncated card of 230 entries', 230, range(211, 230), [211, 111, 11], 210],
    ['a card that holds everything but the first entry', 5, range(2, 5), [2], 1],
    ['a card with nothing yet: the newest page first', 150, [], [undefined, 51], 150],
  ])('%s', async (_, n, held, befores, got) => {
    const s = server(n);
    const older = await olderActivity(s.fetchPage, 'run-1', held);
    expect(s.asked.map((q) => q.before_seq)).toEqual(befores);
    expect(s.asked.every((q) => q.page_size === 100 && q.session_id === 'run-1')).toBe(true);
    expect(older.map((e) => e.seq)).toEqual(range(1, got).map((e) => e.seq));
  });

  it(`follows at most ${MAX_FOLLOWED_PAGES} pages`, async () => {
    const s = server(10_000, 10);
    const older = await olderActivity(s.fetchPage, 'run-1', [entry(10_000)]);
    expect(s.asked).toHaveLength(MAX_FOLLOWED_PAGES);
    expect(older).toHaveLength(200);
  });

  it('stops when a page brings nothing older, whatever the server says', async () => {
    const asked: ActivityPageQuery[] = [];
    const stuck: FetchActivityPage = async (q) => (asked.push(q), { entries: [entry(50)], has_more: true });
    await olderActivity(stuck, 'run-1', [entry(60)]);
    expect(asked).toHaveLength(2);
  });

  it("asks for a helper's own entries by its agent id", async () => {
    const s = server(3);
    await olderActivity(s.fetchPage, 'run-1', [entry(3)], 'helper-7');
    expect(s.asked[0].agent_id).toBe('helper-7');
  });
});

describe("reading a run's older pages once", () => {
  it.each([
    ['a failed read is asked again by the next drawing', 'run-failed', () => Promise.reject(new Error('offline')), 1],
    ['a read that succeeded, even empty, is not asked again', 'run-empty', async () => [], 0],
    ['a read that brought entries is not asked again', 'run-full', async () => [entry(1)], 0],
  ])('%s', async (_, session, first, again) => {
    await loadOlderActivity(`9:${session}`, first);
    const second = vi.fn(async () => [entry(2)]);
    await loadOlderActivity(`9:${session}`, second);
    expect(second).toHaveBeenCalledTimes(again);
  });
});

describe('a truncated card whose log window moves on after the first drawing', () => {
  // The card first holds 181..200, then only its newest window 211..230: the feed must
  // still show every step, the ones between the two windows read from the server.
  it.each([
    ['the window moves past a stretch', range(181, 200), range(211, 230), [[181, 81], [211]]],
    ['the window moves on without a hole', range(181, 200), range(201, 230), [[181, 81], []]],
  ])('%s', async (_, firstLog, laterLog, asked) => {
    const s = server(230);
    const api = {
      get: async (_path: string, config?: { params?: ActivityPageQuery }) => s.fetchPage(config!.params!),
    } as unknown as ApiClient;
    const session = `run-window-${laterLog[0].seq}`;
    const { result, rerender } = renderHook(
      ({ log }: { log: ActivityEntry[] }) => {
        useActivityPages(api, 7, session, log);
        return useRunActivity(7, session, log);
      },
      { initialProps: { log: firstLog } },
    );
    await waitFor(() => expect(result.current).toHaveLength(200));
    expect(s.asked.map((q) => q.before_seq)).toEqual(asked[0]);
    s.asked.length = 0;
    rerender({ log: laterLog });
    await waitFor(() => expect(result.current.map((e) => e.seq)).toEqual(range(1, 230).map((e) => e.seq)));
    expect(s.asked.map((q) => q.before_seq)).toEqual(asked[1]);
  });
});

it('a failed read of the stretch keeps the new window and is asked again by the next one', async () => {
  const s = server(240);
  let offline = false;
  const api = {
    get: async (_path: string, config?: { params?: ActivityPageQuery }) => {
      if (offline) throw new Error('offline');
      return s.fetchPage(config!.params!);
    },
  } as unknown as ApiClient;
  const { result, rerender } = renderHook(
    ({ log }: { log: ActivityEntry[] }) => {
      useActivityPages(api, 7, 'run-stretch-fails', log);
      return useRunActivity(7, 'run-stretch-fails', log);
    },
    { initialProps: { log: range(181, 200) } },
  );
  await waitFor(() => expect(result.current).toHaveLength(200));
  offline = true;
  rerender({ log: range(211, 230) });
  await new Promise((r) => setTimeout(r, 20));
  expect(result.current.map((e) => e.seq)).toEqual([...range(1, 200), ...range(211, 230)].map((e) => e.seq));
  offline = false;
  s.asked.length = 0;
  rerender({ log: range(221, 240) });
  await waitFor(() => expect(result.current.map((e) => e.seq)).toEqual(range(1, 240).map((e) => e.seq)));
  expect(s.asked.map((q) => q.before_seq)).toEqual([221]);
});

it('a run shown folded reads no pages until it is drawn open', async () => {
  const s = server(230);
  const api = {
    get: async (_path: string, config?: { params?: ActivityPageQuery }) => s.fetchPage(config!.params!),
  } as unknown as ApiClient;
  const { result, rerender } = renderHook(
    ({ enabled }: { enabled: boolean }) => {
      useActivityPages(api, 7, 'run-folded', range(211, 230), enabled);
      return useRunActivity(7, 'run-folded', range(211, 230));
    },
    { initialProps: { enabled: false } },
  );
  await new Promise((r) => setTimeout(r, 20));
  expect(s.asked).toHaveLength(0);
  rerender({ enabled: true });
  await waitFor(() => expect(result.current).toHaveLength(230));
});
