import { act, render, renderHook } from '@testing-library/react';
import { barBoxes, highlightedBar, sparkPath, sparkPoints } from './chartMath';
import { MiniBars, Sparkline } from './Charts';
import { useDismissedFlag, useHeldValue, visiblePoll } from './hooks';
import { createSafeStorage } from '../../lib/storage/safeStorage';
import { MemoryStorage, ThrowingStorage } from '../../test/memoryStorage';

describe('sparkline geometry', () => {
  it.each([
    [
      'one value is a flat line across',
      [5],
      undefined,
      [
        { x: 0, y: 3 },
        { x: 120, y: 3 },
      ],
    ],
    [
      'zeros and junk sit on the floor',
      [0, Number.NaN, -4],
      undefined,
      [
        { x: 0, y: 37 },
        { x: 60, y: 37 },
        { x: 120, y: 37 },
      ],
    ],
    [
      'a given max above the values',
      [5, 10],
      20,
      [
        { x: 0, y: 28.5 },
        { x: 120, y: 20 },
      ],
    ],
    [
      'values under 1 scale against 1',
      [0.5, 1],
      undefined,
      [
        { x: 0, y: 20 },
        { x: 120, y: 3 },
      ],
    ],
    [
      'thirds round to hundredths',
      [1, 1, 1, 1],
      undefined,
      [
        { x: 0, y: 3 },
        { x: 40, y: 3 },
        { x: 80, y: 3 },
        { x: 120, y: 3 },
      ],
    ],
  ])('%s', (_label, values, max, want) => {
    expect(sparkPoints(values, max)).toEqual(want);
  });

  it('0, 10, 0 peaks exactly at the middle point: the tangent there is flat', () => {
    const path = sparkPath(sparkPoints([0, 10, 0]));
    expect(path).toBe('M0 37C20 25.67 40 3 60 3C80 3 100 25.67 120 37');
    const ys = [...path.matchAll(/(-?[\d.]+) (-?[\d.]+)/g)].map((m) => Number(m[2]));
    expect(Math.min(...ys)).toBe(3);
  });

  it('two points are a straight line, none is no path', () => {
    expect(sparkPath(sparkPoints([1, 2]))).toBe('M0 20L120 3');
    expect(sparkPath([])).toBe('');
  });

  it('a monotone run never overshoots its points', () => {
    const path = sparkPath(sparkPoints([1, 2, 10, 11, 30]));
    const ys = [...path.matchAll(/(-?[\d.]+) (-?[\d.]+)/g)].map((m) => Number(m[2]));
    expect(Math.min(...ys)).toBeGreaterThanOrEqual(3);
    expect(Math.max(...ys)).toBeLessThanOrEqual(37);
  });
});

describe('mini bars', () => {
  it('bars stand on the baseline; empty values are stubs', () => {
    expect(barBoxes([10, 0, 0.01], 10)).toEqual([
      { x: 0, y: 0, height: 40, empty: false },
      { x: 11, y: 38.5, height: 1.5, empty: true },
      { x: 22, y: 38, height: 2, empty: false },
    ]);
  });
  it.each([
    ['last', [1, 5, 2], 2],
    ['max', [1, 5, 2], 1],
    ['max', [5, 1, 5], 2],
    ['none', [1, 2], -1],
    [1, [1, 2, 3], 1],
  ] as const)('highlight %s of %j is bar %i', (highlight, values, want) => {
    expect(highlightedBar(values, highlight)).toBe(want);
  });
  it('drawings are images when labelled, hidden otherwise', () => {
    const { container } = render(
      <>
        <MiniBars values={[1, 2, 3]} label="Plays" titles={['a', 'b', 'c']} />
        <Sparkline values={[1, 2]} />
      </>,
    );
    const bars = container.querySelector('[data-mini-bars]')!;
    expect(bars.getAttribute('role')).toBe('img');
    expect(bars.getAttribute('viewBox')).toBe('0 0 30 40');
    expect(bars.querySelectorAll('[data-lit]')).toHaveLength(1);
    expect(container.querySelector('[data-sparkline]')!.getAttribute('aria-hidden')).toBe('true');
  });
});

describe('visiblePoll', () => {
  function fakePage() {
    let state: DocumentVisibilityState = 'visible';
    const listeners = new Set<() => void>();
    let tick: () => void = () => undefined;
    return {
      doc: {
        get visibilityState() {
          return state;
        },
        addEventListener: (_: string, fn: () => void) => listeners.add(fn),
        removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
      } as unknown as Document,
      setInterval: (fn: () => void) => {
        tick = fn;
        return 1;
      },
      clearInterval: () => {
        tick = () => undefined;
      },
      tick: () => tick(),
      show: (s: DocumentVisibilityState) => {
        state = s;
        listeners.forEach((fn) => fn());
      },
      listeners,
    };
  }

  it('ten hidden intervals make one call when the page returns, not ten', () => {
    const page = fakePage();
    const run = vi.fn();
    const stop = visiblePoll(run, 1000, page);
    page.tick();
    expect(run).toHaveBeenCalledTimes(1);
    page.show('hidden');
    for (let i = 0; i < 10; i++) page.tick();
    expect(run).toHaveBeenCalledTimes(1);
    page.show('visible');
    expect(run).toHaveBeenCalledTimes(2);
    page.show('hidden');
    page.show('visible');
    expect(run).toHaveBeenCalledTimes(2);
    stop();
    page.tick();
    expect(run).toHaveBeenCalledTimes(2);
    expect(page.listeners.size).toBe(0);
  });

  it('immediate runs at once, or on the first return when started hidden', () => {
    const page = fakePage();
    const run = vi.fn();
    visiblePoll(run, 1000, { ...page, immediate: true });
    expect(run).toHaveBeenCalledTimes(1);
    const hiddenPage = fakePage();
    hiddenPage.show('hidden');
    const later = vi.fn();
    visiblePoll(later, 1000, { ...hiddenPage, immediate: true });
    expect(later).not.toHaveBeenCalled();
    hiddenPage.show('visible');
    expect(later).toHaveBeenCalledTimes(1);
  });
});

describe('held values and dismissed flags', () => {
  it('holds the last value over null and undefined', () => {
    const { result, rerender } = renderHook(({ v }) => useHeldValue(v), { initialProps: { v: 1 as number | null | undefined } });
    rerender({ v: null });
    expect(result.current).toBe(1);
    rerender({ v: undefined });
    expect(result.current).toBe(1);
    rerender({ v: 2 });
    expect(result.current).toBe(2);
  });

  it.each([
    ['working storage', () => new MemoryStorage(), true],
    ['throwing storage', () => new ThrowingStorage(), false],
  ])('dismiss with %s', (_label, make, persists) => {
    const backing = make();
    const store = createSafeStorage(() => backing as unknown as Storage);
    const { result } = renderHook(() => useDismissedFlag('flag', store));
    expect(result.current[0]).toBe(false);
    act(() => result.current[1]());
    expect(result.current[0]).toBe(true);
    const again = renderHook(() =>
      useDismissedFlag(
        'flag',
        createSafeStorage(() => backing as unknown as Storage),
      ),
    );
    expect(again.result.current[0]).toBe(persists);
  });
});

describe('in-app link targets', async () => {
  const { appLinkTarget } = await import('./AnyLink');
  it.each([
    ['/marketplace', '/play'],
    ['/marketplace/tag/rpg', '/play/tag/rpg'],
    ['/marketplace?q=1', '/play?q=1'],
    ['/marketplace/categories/x', '/marketplace/categories/x'],
    ['/marketplaces', '/marketplaces'],
    ['/play/tag/rpg', '/play/tag/rpg'],
  ])('%s goes to %s', (to, want) => {
    expect(appLinkTarget(to)).toBe(want);
  });
});

describe('prefetch on intent', async () => {
  const { fireEvent } = await import('@testing-library/react');
  const { MemoryRouter } = await import('react-router-dom');
  const { Link } = await import('./AnyLink');
  const { setRouteWarmer } = await import('../../lib/routePrefetch');
  it.each([
    ['a touch pointer resting on it', (a: HTMLElement) => fireEvent.pointerEnter(a, { pointerType: 'touch' }), []],
    ['a mouse pointer on it', (a: HTMLElement) => fireEvent.pointerEnter(a, { pointerType: 'mouse' }), ['/play']],
    ['focus', (a: HTMLElement) => fireEvent.focus(a), ['/play']],
    ['a touch start', (a: HTMLElement) => fireEvent.touchStart(a), ['/play']],
  ])('%s', (_label, intent, want) => {
    const warmed: string[] = [];
    setRouteWarmer((p) => warmed.push(p));
    const { getByText } = render(
      <MemoryRouter>
        <Link to="/marketplace?x=1">Store</Link>
      </MemoryRouter>,
    );
    intent(getByText('Store'));
    expect(warmed).toEqual(want);
    expect(getByText('Store').getAttribute('href')).toBe('/play?x=1');
  });
});
