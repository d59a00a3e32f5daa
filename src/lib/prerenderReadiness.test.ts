import { createReadiness, readTiming, STATIC_MIN_MS, type ReadinessProbe } from './prerenderReadiness';

const ok: ReadinessProbe = { fetching: false, namespacesLoaded: true, routeMounted: true, queryRan: true, painted: true };
const timing = { quietMs: 100, readyLimitMs: 2000 };

/** Feeds probes every 25 ms from 0 until a mark comes; answers the mark and when. */
function run(probeAt: (t: number) => Partial<ReadinessProbe>, until = 5000): [string | null, number] {
  const step = createReadiness(timing, 0);
  for (let t = 0; t <= until; t += 25) {
    const mark = step(t, { ...ok, ...probeAt(t) });
    if (mark) return [mark, t];
  }
  return [null, until];
}

describe('prerender readiness', () => {
  test.each<[string, (t: number) => Partial<ReadinessProbe>, string, number]>([
    ['all hold from the start: after the quiet period', () => ({}), 'queries-settled', 100],
    ['a query fetching until 500 ms: quiet period after it', (t) => ({ fetching: t < 500 }), 'queries-settled', 600],
    ['a namespace loading until 300 ms', (t) => ({ namespacesLoaded: t >= 300 }), 'queries-settled', 400],
    ['the page mounts at 250 ms', (t) => ({ routeMounted: t >= 250 }), 'queries-settled', 350],
    ['the quiet period restarts when a fetch comes back', (t) => ({ fetching: t < 200 || (t >= 250 && t < 275) }), 'queries-settled', 375],
    ['no query ran: not before 800 ms', () => ({ queryRan: false }), 'static-no-queries', STATIC_MIN_MS],
    ['a query that never ends: the ceiling names it', () => ({ fetching: true }), 'query-ceiling:queries', 2000],
    [
      'namespaces and route never ready',
      () => ({ namespacesLoaded: false, routeMounted: false }),
      'query-ceiling:namespaces,route-mounted',
      2000,
    ],
    ['conditions hold too late for the quiet period', (t) => ({ fetching: t < 1950 }), 'query-ceiling:quiet-period', 2000],
    ['everything held but nothing painted', () => ({ painted: false }), 'paint', 2000],
  ])('%s', (_name, probe, mark, at) => {
    expect(run(probe)).toEqual([mark, at]);
  });

  test.each([
    [undefined, { quietMs: 300, readyLimitMs: 15000 }],
    [
      { quietMs: 50, readyLimitMs: 900 },
      { quietMs: 50, readyLimitMs: 900 },
    ],
    [
      { quietMs: -1, readyLimitMs: 'soon' },
      { quietMs: 300, readyLimitMs: 15000 },
    ],
    [{ quietMs: Number.NaN }, { quietMs: 300, readyLimitMs: 15000 }],
    ['text', { quietMs: 300, readyLimitMs: 15000 }],
  ])('timing %j', (raw, expected) => {
    expect(readTiming(raw)).toEqual(expected);
  });
});
