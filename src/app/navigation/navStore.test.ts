import { commitNavigation, countChunk, isBusy, navState, resetNav, setCriticalFetches, startNavigation } from './navStore';

beforeEach(() => resetNav());

describe('the pending navigation', () => {
  it('is busy from the start until the new page renders and its modules load', async () => {
    startNavigation('/saved?x=1', performance.now());
    expect(isBusy()).toBe(true);
    let finish!: () => void;
    const load = new Promise<void>((r) => (finish = r));
    countChunk(load);
    commitNavigation('/saved');
    expect(navState().pendingTo).toBeNull();
    expect(isBusy()).toBe(true);
    finish();
    await load;
    await Promise.resolve();
    expect(isBusy()).toBe(false);
  });

  it('a commit for another path leaves the navigation pending', () => {
    startNavigation('/saved');
    commitNavigation('/home');
    expect(navState().pendingTo).toBe('/saved');
  });

  it.each([
    ['within the window', 5000, 2, 2],
    ['a query started 9 s after the click does not hold the bar', 9000, 3, 0],
  ])('critical queries: %s', (_label, at, n, want) => {
    startNavigation('/play', 1);
    setCriticalFetches(n, at);
    expect(navState().criticalFetches).toBe(want);
  });

  it('past the window the count may still fall', () => {
    startNavigation('/play', 1);
    setCriticalFetches(3, 100);
    setCriticalFetches(1, 9000);
    expect(navState().criticalFetches).toBe(1);
    setCriticalFetches(4, 9500);
    expect(navState().criticalFetches).toBe(1);
  });

  it('a module loading long after the start is not counted', () => {
    startNavigation('/play', performance.now() - 9000);
    countChunk(new Promise(() => undefined));
    expect(navState().chunkLoads).toBe(0);
  });
});
