import { MemoryStorage } from '../test/memoryStorage';
import { createSafeStorage } from '../lib/storage/safeStorage';
import { resetChunkReloadStateForTests } from '../lib/chunkReload';
import { APP_ERROR_TITLE, CHUNK_ERROR_TEXT } from './fallbackTexts';
import { startApp, type MountApp } from './startApp';

function deferred() {
  let resolve!: () => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<void>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

function page() {
  document.body.innerHTML = '<div id="root"><div id="initial-loader"></div></div>';
  document.documentElement.setAttribute('data-signed-in-boot', '');
  return document.getElementById('root')!;
}

beforeEach(() => {
  resetChunkReloadStateForTests();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('start of the page', () => {
  it.each([
    ['the boot steps finish', (d: ReturnType<typeof deferred>) => d.resolve()],
    ['the boot steps fail', (d: ReturnType<typeof deferred>) => d.reject(new Error('boot broke'))],
  ])('mounts the application once %s, not when its module arrives first', async (_name, finish) => {
    const container = page();
    const boot = deferred();
    const mounted: HTMLElement[] = [];
    const mount: MountApp = (c) => mounted.push(c);
    const started = startApp({ boot: () => boot.promise, loadRoot: async () => ({ default: mount }), container });
    await new Promise((r) => setTimeout(r, 5));
    expect(mounted).toEqual([]);
    finish(boot);
    await started;
    expect(mounted).toEqual([container]);
  });

  it.each([
    [
      'a module that cannot be fetched',
      new TypeError('Failed to fetch dynamically imported module: /assets/AppRoot-x.js'),
      CHUNK_ERROR_TEXT,
      null,
    ],
    ['a module that throws while it runs', new Error('boom'), null, APP_ERROR_TITLE],
  ])('without the application (%s) a plain message replaces the loader', async (_name, error, text, title) => {
    const container = page();
    // A forced reload happened a moment ago, so this failure is shown instead of reloading.
    const storage = createSafeStorage(() => new MemoryStorage());
    storage.set('chunkReloadAt', '1000');
    const replace = vi.fn();
    let calls = 0;
    await startApp({
      boot: async () => {},
      loadRoot: () => (calls++, Promise.reject(error)),
      container,
      retry: { gapMs: 1, deps: { storage, now: () => 2000, replace } },
    });
    expect(calls).toBe(3);
    expect(replace).not.toHaveBeenCalled();
    expect(document.getElementById('initial-loader')).toBeNull();
    expect(document.documentElement.hasAttribute('data-signed-in-boot')).toBe(false);
    const alert = container.querySelector('[role="alert"]')!;
    expect(alert.querySelector('h1')?.textContent ?? null).toBe(title);
    if (text) expect(alert.querySelector('p')?.textContent).toBe(text);
    expect(alert.querySelector('button')?.textContent).toBe('Reload');
  });
});
