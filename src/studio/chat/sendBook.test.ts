import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TimelineStore } from '../timeline/store';
import { countsAsSent, placeholderMeta, SEND_SETTLE_MS, SendBook } from './sendBook';

const page = { contract: '1.2', items: [], runs: {}, cards: {}, changes: 'c1' };

describe('sending rows', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setup(running = false) {
    const store = new TimelineStore();
    store.applyPage(page, 'newest');
    const state = { running, pokes: 0 };
    const book = new SendBook({ store, running: () => state.running, poke: () => state.pokes++ });
    const rows = () => store.getSnapshot().placeholders;
    // An answer to a request made now: ended rows go once it arrives.
    const answer = () => store.applyPage(page, 'newest', store.beginAsk());
    return { store, book, state, rows, answer };
  }

  it.each([
    ['dispatched', true],
    ['steered', true],
    [undefined, true],
    ['queued', false],
    ['failed', false],
  ])('result %s counts as sent: %s', (r, want) => {
    expect(countsAsSent(r)).toBe(want);
  });

  it('drops the row of a failed send at once and pokes the poller', () => {
    const { book, rows, state } = setup();
    const nonce = book.open('hello', null);
    expect(rows().map((p) => p.content)).toEqual(['hello']);
    book.settle(nonce, false);
    expect(rows()).toEqual([]);
    expect(state.pokes).toBe(1);
  });

  it('ends a sent row 15 s later when no run started, and not while one runs', () => {
    const { book, rows, state, answer } = setup(true);
    const nonce = book.open('hello', null);
    book.settle(nonce, true);
    vi.advanceTimersByTime(SEND_SETTLE_MS);
    answer();
    expect(rows()).toHaveLength(1);
    state.running = false;
    book.idle();
    answer();
    expect(rows()).toEqual([]);
  });

  it('ends after the timer for a send that never became a run', () => {
    const { book, rows, answer } = setup(false);
    book.settle(book.open('x', null), true);
    vi.advanceTimersByTime(SEND_SETTLE_MS - 1);
    answer();
    expect(rows()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    answer();
    expect(rows()).toEqual([]);
  });

  it('carries the assets and reference games of the prompt', () => {
    expect(placeholderMeta({ __assetMeta: [{ id: 1 }], referenceGames: [{ id: 2 }] })).toEqual({
      assets: [{ id: 1 }],
      reference_games: [{ id: 2 }],
    });
    expect(placeholderMeta({})).toBeNull();
  });
});
