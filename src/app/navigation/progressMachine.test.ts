import { ProgressMachine, bezier, progressScale, type ProgressState } from './progressMachine';

function rig() {
  vi.useFakeTimers();
  const states: ProgressState[] = [];
  const m = new ProgressMachine({
    now: () => Date.now(),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (id) => clearTimeout(id as number),
    frame: (fn) => setTimeout(fn, 16),
    onState: (s) => states.push(s),
  });
  return { m, states, wait: (ms: number) => vi.advanceTimersByTime(ms) };
}

afterEach(() => vi.useRealTimers());

describe('navigation progress bar', () => {
  it('a navigation done within 200 ms never shows the bar', () => {
    const r = rig();
    r.m.busy();
    r.wait(150);
    r.m.idle();
    r.wait(1000);
    expect(r.states).toEqual(['waiting', 'idle']);
  });

  it('a shown bar stays at least 400 ms, holds, then finishes', () => {
    const r = rig();
    r.m.busy();
    r.wait(200);
    expect(r.m.state).toBe('shown');
    const shownAt = Date.now();
    r.m.idle();
    let endedAt = 0;
    while (r.m.state !== 'idle') {
      r.wait(1);
      if (r.m.state === 'finishing' && !endedAt) endedAt = Date.now();
    }
    expect(r.states).toEqual(['waiting', 'shown', 'ending', 'finishing', 'idle']);
    expect(Date.now() - shownAt).toBeGreaterThanOrEqual(400);
    expect(endedAt).toBeGreaterThan(shownAt);
  });

  it('busy again while ending keeps the bar; while finishing it starts over', () => {
    const r = rig();
    r.m.busy();
    r.wait(200);
    r.m.idle();
    while (r.m.state !== 'ending') r.wait(1);
    r.m.busy();
    expect(r.m.state).toBe('shown');
    r.m.idle();
    while ((r.m.state as ProgressState) !== 'finishing') r.wait(1);
    r.m.busy();
    expect(r.m.state).toBe('waiting');
    r.wait(200);
    expect(r.m.state).toBe('shown');
  });
});

describe('progress scale', () => {
  it.each([
    [0, 0.08],
    [1500, 0.7],
    [10_000, 0.9],
    [60_000, 0.9],
  ])('after %i ms the bar is at %f', (ms, want) => {
    expect(progressScale(ms)).toBeCloseTo(want, 3);
  });
  it('rises without falling back and is full under reduced motion', () => {
    let last = 0;
    for (let ms = 0; ms <= 10_000; ms += 250) {
      const s = progressScale(ms);
      expect(s).toBeGreaterThanOrEqual(last);
      last = s;
    }
    expect(progressScale(300, true)).toBe(1);
  });
  it.each([
    [0, 0],
    [1, 1],
    [0.5, 0.5],
  ])('a straight curve maps %f to %f', (x, want) => {
    expect(bezier(1 / 3, 1 / 3, 2 / 3, 2 / 3, x)).toBeCloseTo(want, 5);
  });
});
