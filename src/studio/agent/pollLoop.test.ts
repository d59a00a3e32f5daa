import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startPollLoop } from './pollLoop';
import { pollDelay } from './pollState';
import type { SteeringNote } from './types';

describe('poll cadence', () => {
  const pending = [{ status: 'pending' } as SteeringNote];
  const carried = [{ status: 'carried' } as SteeringNote];
  it.each([
    [{ runActive: true }, 2000],
    [{ queueLength: 1 }, 2000],
    [{ notes: pending }, 2000],
    [{ notes: carried }, 2000],
    [{}, 5000],
    [{ queueLength: 1, hidden: true }, 10000],
    [{ hidden: true }, 30000],
    [{ runActive: true, failed: true }, 5000],
    [{ hidden: true, failed: true }, 5000],
  ])('%j -> %i ms', (input, ms) => {
    expect(pollDelay({ runActive: false, queueLength: 0, notes: [], hidden: false, failed: false, ...input })).toBe(ms);
  });
});

describe('poll loop', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function loop(delays: { answer: number; error?: number }, fetchImpl?: () => Promise<number>) {
    let calls = 0;
    let visible: (() => void) | null = null;
    const fetch = vi.fn(fetchImpl ?? (async () => ++calls));
    const onAnswer = vi.fn(() => delays.answer);
    const onError = vi.fn(() => delays.error ?? 5000);
    const handle = startPollLoop({
      fetch,
      onAnswer,
      onError,
      isHidden: () => false,
      onVisible: (l) => ((visible = l), () => (visible = null)),
    });
    return { fetch, onAnswer, onError, handle, becomeVisible: () => visible?.() };
  }

  it('waits for each cycle to settle before scheduling the next', async () => {
    const l = loop({ answer: 2000 });
    await vi.advanceTimersByTimeAsync(0);
    expect(l.fetch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1999);
    expect(l.fetch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(l.fetch).toHaveBeenCalledTimes(2);
    l.handle.stop();
  });

  it('an idle open studio polls at most twice in 5 s', async () => {
    const l = loop({ answer: 5000 });
    await vi.advanceTimersByTimeAsync(5000 - 1);
    expect(l.fetch).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(l.fetch.mock.calls.length).toBeLessThanOrEqual(2);
    l.handle.stop();
  });

  it('a failure retries after 5 s', async () => {
    const l = loop({ answer: 30000 }, () => Promise.reject(new Error('down')));
    await vi.advanceTimersByTimeAsync(5000);
    expect(l.onError).toHaveBeenCalledTimes(2);
    l.handle.stop();
  });

  it('becoming visible during a 30 s wait polls at once; a short wait is left alone', async () => {
    const long = loop({ answer: 30000 });
    await vi.advanceTimersByTimeAsync(1000);
    long.becomeVisible();
    await vi.advanceTimersByTimeAsync(0);
    expect(long.fetch).toHaveBeenCalledTimes(2);
    long.handle.stop();
    const short = loop({ answer: 2000 });
    await vi.advanceTimersByTimeAsync(500);
    short.becomeVisible();
    await vi.advanceTimersByTimeAsync(0);
    expect(short.fetch).toHaveBeenCalledTimes(1);
    short.handle.stop();
  });

  it('a late answer after stop is ignored and nothing is scheduled', async () => {
    let release!: (v: number) => void;
    const l = loop({ answer: 2000 }, () => new Promise<number>((r) => (release = r)));
    await vi.advanceTimersByTimeAsync(0);
    l.handle.stop();
    release(1);
    await vi.advanceTimersByTimeAsync(60000);
    expect(l.onAnswer).not.toHaveBeenCalled();
    expect(l.fetch).toHaveBeenCalledTimes(1);
  });
});
