import { runDeferred } from './deferred';

/** A window whose load state and visibility the test sets. */
function fakeWindow(readyState: DocumentReadyState) {
  const win = new EventTarget() as EventTarget & {
    document: EventTarget & { readyState: DocumentReadyState; visibilityState: DocumentVisibilityState };
  };
  win.document = Object.assign(new EventTarget(), { readyState, visibilityState: 'visible' as DocumentVisibilityState });
  return {
    win: win as unknown as Window,
    load() {
      win.document.readyState = 'complete';
      win.dispatchEvent(new Event('load'));
    },
    hide() {
      win.document.visibilityState = 'hidden';
      win.document.dispatchEvent(new Event('visibilitychange'));
    },
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('deferred work', () => {
  test.each([
    // name, ready state at the call, whenHidden, steps, ms after the call when it ran (null: never)
    ['already loaded: after the delay', 'complete', false, [], 5000],
    ['loads at 2 s: the delay counts from the load', 'loading', false, [['load', 2000]], 7000],
    ['never loads: at the latest after 30 s', 'loading', false, [], 30_000],
    ['hidden before the delay, when asked: at once', 'complete', true, [['hide', 1000]], 1000],
    ['hidden, when not asked: still waits for the delay', 'complete', false, [['hide', 1000]], 5000],
    [
      'cancelled: never',
      'complete',
      true,
      [
        ['cancel', 1000],
        ['hide', 2000],
      ],
      null,
    ],
  ] as const)('%s', (_name, readyState, whenHidden, steps, expected) => {
    const w = fakeWindow(readyState);
    const ran: number[] = [];
    const start = Date.now();
    const cancel = runDeferred(() => ran.push(Date.now() - start), 5000, { whenHidden }, w.win);
    let at = 0;
    for (const [step, when] of steps) {
      vi.advanceTimersByTime(when - at);
      at = when;
      if (step === 'load') w.load();
      else if (step === 'hide') w.hide();
      else cancel();
    }
    vi.advanceTimersByTime(60_000);
    expect(ran).toEqual(expected === null ? [] : [expected]);
  });
});
