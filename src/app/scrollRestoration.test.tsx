import { createSafeStorage } from '../lib/storage/safeStorage';
import { MemoryStorage } from '../test/memoryStorage';
import { MAX_POSITIONS, RESTORE_MS, ScrollPositions, restoreScroll, type RestoreEnv } from './scrollRestoration';

const storeOf = (backing = new MemoryStorage()) => ({ backing, store: createSafeStorage(() => backing as unknown as Storage) });

describe('scroll positions per history entry', () => {
  it.each([
    [
      'the same path under two entries keeps two offsets',
      [
        ['a', '/home', 900],
        ['b', '/home', 40],
      ],
      [
        ['a', '/home', 900],
        ['b', '/home', 40],
      ],
    ],
    [
      'a later save of an entry replaces its offset',
      [
        ['a', '/home', 900],
        ['a', '/home', 120],
      ],
      [['a', '/home', 120]],
    ],
    [
      'one entry, two paths (a replace) are kept apart',
      [
        ['a', '/home', 900],
        ['a', '/saved', 5],
      ],
      [
        ['a', '/home', 900],
        ['a', '/saved', 5],
      ],
    ],
    [
      'offsets are whole and never negative',
      [
        ['a', '/x', 10.6],
        ['b', '/x', -30],
      ],
      [
        ['a', '/x', 11],
        ['b', '/x', 0],
      ],
    ],
  ] as const)('%s', (_label, saves, reads) => {
    const { store } = storeOf();
    const table = new ScrollPositions(store);
    for (const [key, path, y] of saves) table.save(key, path, y);
    table.write();
    const again = new ScrollPositions(store);
    for (const [key, path, y] of reads) expect(again.get(key, path)).toBe(y);
  });

  it('stores "entry path" keys as one JSON object', () => {
    const { store, backing } = storeOf();
    const table = new ScrollPositions(store);
    table.save('k1', '/activity', 300);
    table.write();
    expect(JSON.parse(backing.getItem('korvel-scroll-positions')!)).toEqual({ 'k1 /activity': 300 });
  });

  it('writes only the 100 most recently added entries', () => {
    const { store, backing } = storeOf();
    const table = new ScrollPositions(store);
    for (let i = 0; i < MAX_POSITIONS + 20; i++) table.save(`k${i}`, '/p', i);
    table.save('k5', '/p', 5);
    table.write();
    const kept = Object.keys(JSON.parse(backing.getItem('korvel-scroll-positions')!));
    expect(kept).toHaveLength(MAX_POSITIONS);
    expect(kept).toContain('k5 /p');
    expect(kept).not.toContain('k20 /p');
    expect(kept).toContain('k21 /p');
  });

  it.each([['not json'], ['[1,2]'], ['{"a /x": "tall", "b /x": -4, "c /x": 7}']])(
    'an unreadable table (%s) keeps only sound entries',
    (raw) => {
      const { store, backing } = storeOf();
      backing.setItem('korvel-scroll-positions', raw);
      const table = new ScrollPositions(store);
      expect(table.get('a', '/x')).toBeUndefined();
      expect(table.get('b', '/x')).toBeUndefined();
      expect(table.get('c', '/x')).toBe(raw.includes('"c /x": 7') ? 7 : undefined);
    },
  );
});

describe('restoring an offset', () => {
  function env(maxScroll: () => number) {
    let t = 0;
    let queued: (() => void) | null = null;
    const listeners = new Map<string, EventListener>();
    const scrolled: number[] = [];
    const e: RestoreEnv = {
      scrollTo: (y) => scrolled.push(y),
      maxScroll,
      frame: (fn) => {
        queued = fn;
        return 1;
      },
      cancelFrame: () => {
        queued = null;
      },
      now: () => t,
      target: {
        addEventListener: (type: string, fn: EventListenerOrEventListenerObject) => listeners.set(type, fn as EventListener),
        removeEventListener: (type: string) => listeners.delete(type),
      },
    };
    const frame = (ms = 16) => {
      t += ms;
      const fn = queued;
      queued = null;
      fn?.();
    };
    return { e, frame, scrolled, listeners, pending: () => queued !== null };
  }

  it('follows the page as its rows load, up to the saved offset', () => {
    let height = 300;
    const r = env(() => height);
    restoreScroll(1200, r.e);
    r.frame();
    height = 800;
    r.frame();
    height = 5000;
    r.frame();
    expect(r.scrolled).toEqual([300, 300, 800, 1200]);
  });

  it('stops after 2.5 s', () => {
    const r = env(() => 5000);
    restoreScroll(100, r.e);
    r.frame(RESTORE_MS);
    expect(r.pending()).toBe(false);
    expect(r.listeners.size).toBe(0);
  });

  it.each([['wheel'], ['touchstart'], ['pointerdown'], ['keydown']])('stops when the user acts (%s)', (type) => {
    const r = env(() => 100);
    restoreScroll(5000, r.e);
    r.listeners.get(type)!(new Event(type));
    r.frame();
    expect(r.scrolled).toEqual([100]);
    expect(r.pending()).toBe(false);
  });
});
