import { afterEach, describe, expect, it, vi } from 'vitest';

const recorded = vi.hoisted(() => ({ product: [] as unknown[][], captured: [] as unknown[][], opened: [] as string[] }));
vi.mock('../telemetry', () => ({
  productEvent: (...args: unknown[]) => recorded.product.push(args),
  capture: (...args: unknown[]) => (recorded.captured.push(args), 'id'),
}));
vi.mock('./openExternal', () => ({ openExternalUrl: async (url: string) => void recorded.opened.push(url) }));

const { DOWNLOAD_STARTED_SCHEMA, startDesktopDownload } = await import('./desktopDownloads');

describe('starting a desktop download', () => {
  afterEach(() => {
    recorded.product.length = 0;
    recorded.captured.length = 0;
    recorded.opened.length = 0;
    vi.unstubAllGlobals();
  });

  it.each([
    ['in the desktop program: opened in the system browser', true],
    ['in a browser: the page goes to the download', false],
  ])('%s, with the product and the first-party event', (_name, desktop) => {
    const assign = vi.fn();
    vi.stubGlobal('location', { ...window.location, assign });
    startDesktopDownload('linux', desktop);
    expect(recorded.product).toEqual([['Desktop Download Started', { platform: 'linux', in_app: desktop }]]);
    expect(recorded.captured).toEqual([[DOWNLOAD_STARTED_SCHEMA, { what: 'desktop', platform: 'linux', in_app: desktop }]]);
    expect(DOWNLOAD_STARTED_SCHEMA).toBe('acquisition.download.started@1');
    const went = desktop ? recorded.opened : assign.mock.calls.map((c) => c[0] as string);
    expect(went).toHaveLength(1);
    expect(went[0]).toMatch(/linux/);
    expect(desktop ? assign.mock.calls : recorded.opened).toHaveLength(0);
  });
});
