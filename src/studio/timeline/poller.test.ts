import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TimelinePoller, timelineDelay, type OlderRequest } from './poller';
import { TimelineStore } from './store';
import type { PageRequest, TimelineChanges, TimelineClient, TimelineItem, TimelinePage, TimelineScope } from './types';

const item = (n: number, run?: string): TimelineItem => ({ id: `chat:${n}`, pos: String(n).padStart(4, '0'), kind: 'prompt', run });

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

/** A scripted client: answers come from queues, or default to an empty answer. */
function harness(opts: { hidden?: boolean; busy?: boolean; contract?: string; scope?: TimelineScope } = {}) {
  const pages: (() => Promise<TimelinePage>)[] = [];
  const changeAnswers: (() => Promise<TimelineChanges>)[] = [];
  const contract = opts.contract ?? '1.2';
  const client: TimelineClient = {
    page: vi.fn((_r: PageRequest) => (pages.shift() ?? (async () => ({ contract, items: [item(1)], changes: 'c0', before: 'b0' })))()),
    changes: vi.fn(() => (changeAnswers.shift() ?? (async () => ({ contract, cursor: 'c1' })))()),
  };
  const store = new TimelineStore();
  let visible: (() => void) | null = null;
  const state = { hidden: opts.hidden ?? false, busy: opts.busy ?? false };
  const onFailure = vi.fn();
  const poller = new TimelinePoller({
    store,
    client,
    scope: opts.scope,
    busy: () => state.busy,
    isHidden: () => state.hidden,
    onVisible: (l) => ((visible = l), () => (visible = null)),
    onFailure,
  });
  return {
    store,
    client,
    poller,
    pages,
    changeAnswers,
    onFailure,
    state,
    becomeVisible() {
      state.hidden = false;
      visible?.();
    },
    calls: () => (client.changes as ReturnType<typeof vi.fn>).mock.calls.length,
    pageCalls: () => (client.page as ReturnType<typeof vi.fn>).mock.calls as [PageRequest, TimelineScope?][],
  };
}

describe('timeline cadence', () => {
  it.each([
    [{ busy: true }, 2000],
    [{}, 5000],
    [{ busy: true, hidden: true }, 10000],
    [{ hidden: true }, 30000],
    [{ hidden: true, failed: true }, 5000],
  ])('%j -> %i ms', (input, ms) => {
    expect(timelineDelay({ busy: false, hidden: false, failed: false, ...input })).toBe(ms);
  });
});

describe('timeline poller', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('loads the newest page at once, then asks for changes every 5 s when idle', async () => {
    const h = harness();
    h.poller.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.pageCalls()).toEqual([[{}, undefined]]);
    expect(h.store.getSnapshot().loaded).toBe(true);
    await vi.advanceTimersByTimeAsync(4999);
    expect(h.calls()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.client.changes).toHaveBeenLastCalledWith('c0');
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.client.changes).toHaveBeenLastCalledWith('c1');
    h.poller.stop();
  });

  it.each([
    ['a live run', { live: true }, {}, 2000],
    ['the hook busy', {}, { busy: true }, 2000],
    ['hidden and idle', {}, { hidden: true }, 30000],
    ['hidden with a live run', { live: true }, { hidden: true }, 10000],
  ])('with %s the next cycle follows after the studio-poll delay', async (_n, run, opts, ms) => {
    const h = harness(opts);
    h.pages.push(async () => ({ contract: '1.2', items: [item(1, 'r')], runs: { r: run }, changes: 'c0' }));
    h.poller.start();
    await vi.advanceTimersByTimeAsync(ms - 1);
    expect(h.calls()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.calls()).toBe(1);
    h.poller.stop();
  });

  it('becoming visible during a hidden wait runs a cycle at once; a short wait is left alone', async () => {
    const h = harness({ hidden: true });
    h.poller.start();
    await vi.advanceTimersByTimeAsync(1000);
    h.becomeVisible();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.calls()).toBe(1);
    await vi.advanceTimersByTimeAsync(1000);
    h.becomeVisible(); // next is due in 4 s, within the visible delay
    await vi.advanceTimersByTimeAsync(0);
    expect(h.calls()).toBe(1);
    h.poller.stop();
  });

  it('a failed first load is reported before load and retried every 5 s, even hidden', async () => {
    const h = harness({ hidden: true });
    h.pages.push(
      () => Promise.reject(new Error('down')),
      () => Promise.reject(new Error('down')),
    );
    h.poller.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.onFailure).toHaveBeenLastCalledWith(expect.any(Error), true);
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.pageCalls()).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.store.getSnapshot().loaded).toBe(true);
    // Success clears the failure count: back to the hidden idle delay.
    await vi.advanceTimersByTimeAsync(29_999);
    expect(h.calls()).toBe(0);
    h.poller.stop();
  });

  it('a reload answer replaces the list with the newest page', async () => {
    const h = harness();
    h.pages.push(async () => ({ contract: '1.2', items: [item(1), item(2)], changes: 'c0' }));
    h.pages.push(async () => ({ contract: '1.2', items: [item(3)], changes: 'c5' }));
    h.changeAnswers.push(async () => ({ contract: '1.2', reload: true }));
    h.poller.start();
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.store.getSnapshot().items.map((i) => i.id)).toEqual(['chat:3']);
    expect(h.store.changesCursor).toBe('c5');
    h.poller.stop();
  });

  it('poke runs at once; a busy cycle is not doubled; answers after stop are ignored', async () => {
    const h = harness();
    h.poller.start();
    await vi.advanceTimersByTimeAsync(0);
    const slow = deferred<TimelineChanges>();
    h.changeAnswers.push(() => slow.promise);
    h.poller.poke();
    h.poller.poke();
    expect(h.calls()).toBe(1);
    h.poller.stop();
    slow.resolve({ contract: '1.2', items: [item(9)], cursor: 'c9' });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.store.getSnapshot().items.map((i) => i.id)).toEqual(['chat:1']);
    expect(h.calls()).toBe(1);
  });

  it('an incompatible contract stops the schedule', async () => {
    const h = harness({ contract: '2.0' });
    h.poller.start();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.store.getSnapshot().incompatible).toBe(true);
    expect(h.pageCalls()).toHaveLength(1);
    h.poller.stop();
  });
});

describe('older pages', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  async function started(opts: Parameters<typeof harness>[0] = {}) {
    const h = harness(opts);
    h.poller.start();
    await vi.advanceTimersByTimeAsync(0);
    return h;
  }

  it.each<[string, Parameters<typeof harness>[0], OlderRequest, PageRequest]>([
    ['turns on a server that pages by turns', {}, { units: 3 }, { before: 'b0', units: 3 }],
    ['turns on an older server fall back to 500 rows', { contract: '1.1' }, { units: 3 }, { before: 'b0', page_size: 500 }],
    ['turns in a helper scope fall back to 500 rows', { scope: { helper: 'L' } }, { units: 3 }, { before: 'b0', page_size: 500 }],
    ['a page size is passed on', {}, { page_size: 40 }, { before: 'b0', page_size: 40 }],
  ])('%s', async (_n, opts, request, sent) => {
    const h = await started(opts);
    h.pages.push(async () => ({ contract: '1.2', items: [item(0)] }));
    await expect(h.poller.loadOlder(request)).resolves.toBe(true);
    expect(h.pageCalls()[1][0]).toEqual(sent);
    expect(h.store.getSnapshot()).toMatchObject({ hasOlder: false });
    expect(h.store.getSnapshot().items.map((i) => i.id)).toEqual(['chat:0', 'chat:1']);
    h.poller.stop();
  });

  it('one at a time, and nothing before the first load or without a cursor', async () => {
    const h = harness();
    await expect(h.poller.loadOlder({})).resolves.toBe(false);
    h.poller.start();
    await vi.advanceTimersByTimeAsync(0);
    const slow = deferred<TimelinePage>();
    h.pages.push(() => slow.promise);
    const a = h.poller.loadOlder({ page_size: 10 });
    expect(h.poller.loadOlder({ page_size: 10 })).toBe(a);
    slow.resolve({ contract: '1.2', items: [item(0)] });
    await expect(a).resolves.toBe(true);
    await expect(h.poller.loadOlder({})).resolves.toBe(false); // no older cursor left
    expect(h.pageCalls()).toHaveLength(2);
    h.poller.stop();
  });

  it('an older page that arrives after the newest page was reloaded is ignored', async () => {
    const h = await started();
    const slow = deferred<TimelinePage>();
    h.pages.push(() => slow.promise);
    const older = h.poller.loadOlder({ page_size: 10 });
    h.pages.push(async () => ({ contract: '1.2', items: [item(5)], changes: 'c5', before: 'b5' }));
    h.poller.reload();
    await vi.advanceTimersByTimeAsync(0);
    slow.resolve({ contract: '1.2', items: [item(0)] });
    await expect(older).resolves.toBe(false);
    expect(h.store.getSnapshot().items.map((i) => i.id)).toEqual(['chat:5']);
    expect(h.store.olderCursor).toBe('b5');
    h.poller.stop();
  });

  it('a failed older page is reported and gives false', async () => {
    const h = await started();
    h.pages.push(() => Promise.reject(new Error('gone')));
    await expect(h.poller.loadOlder({})).resolves.toBe(false);
    expect(h.onFailure).toHaveBeenCalledWith(expect.any(Error), false);
    h.poller.stop();
  });
});
