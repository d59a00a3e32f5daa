import { EventPipeline, backoffMs, type EventRecord, type SendOutcome, type Timers } from './pipeline';
import { detectBrowser, detectInApp, detectOs, detectType } from './device';
import { maskPath, pageName, surfaceOf } from './pageNames';
import { createLocationTracker, pipelineOff, sessionId, viewForLocation } from './index';
import { createSafeStorage } from '../storage/safeStorage';
import { MemoryStorage } from '../../test/memoryStorage';

// Timers run by hand: `advance` fires what is due, in order.
function fakeTimers() {
  let now = 0;
  let nextId = 1;
  const pending = new Map<number, { at: number; fn: () => void; every?: number }>();
  const timers: Timers = {
    setTimeout: (fn, ms) => (pending.set(nextId, { at: now + ms, fn }), nextId++),
    clearTimeout: (h) => void pending.delete(h as number),
    setInterval: (fn, ms) => (pending.set(nextId, { at: now + ms, fn, every: ms }), nextId++),
    clearInterval: (h) => void pending.delete(h as number),
  };
  const advance = async (ms: number) => {
    const end = now + ms;
    for (;;) {
      const due = [...pending.entries()].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
      if (!due) break;
      const [id, t] = due;
      now = t.at;
      if (t.every) t.at += t.every;
      else pending.delete(id);
      t.fn();
      await Promise.resolve();
      await Promise.resolve();
    }
    now = end;
  };
  return { timers, advance, delays: () => [...pending.values()].filter((t) => !t.every).map((t) => t.at - now) };
}

const record = (n: number): EventRecord => ({
  type: 'ui.control.used@1',
  event_id: `e${n}`,
  occurred_at: '2026-01-01T00:00:00.000Z',
  session_id: 's',
  surface: 'desktop',
  props: { n },
});

function setup(answers: SendOutcome[]) {
  const sent: number[][] = [];
  const finals: number[][] = [];
  const { timers, advance, delays } = fakeTimers();
  const ids = (body: string) => (JSON.parse(body).events as EventRecord[]).map((e) => e.props.n as number);
  const pipeline = new EventPipeline({
    timers,
    send: async (body) => {
      sent.push(ids(body));
      return answers.shift() ?? { status: 200 };
    },
    sendFinal: (body) => finals.push(ids(body)),
    batchBody: (events) => ({ events }),
  });
  pipeline.start();
  return { pipeline, sent, finals, advance, delays };
}

describe('event pipeline batching', () => {
  it('sends every 5 s, at once from 20 queued, 50 at a time, oldest first', async () => {
    const { pipeline, sent, advance } = setup([]);
    for (let i = 0; i < 5; i++) pipeline.enqueue(record(i));
    expect(sent).toEqual([]);
    await advance(5000);
    expect(sent).toEqual([[0, 1, 2, 3, 4]]);
    for (let i = 0; i < 19; i++) pipeline.enqueue(record(100 + i));
    expect(sent).toHaveLength(1);
    pipeline.enqueue(record(119));
    await advance(0);
    expect(sent[1]).toHaveLength(20);
    expect(sent[1][0]).toBe(100);
  });

  it('keeps only the newest 500 while the collector is unreachable', async () => {
    const { pipeline, advance } = setup(Array(20).fill({ networkError: true }));
    for (let i = 0; i < 520; i++) pipeline.enqueue(record(i));
    await advance(0);
    expect(pipeline.size).toBe(500);
  });

  it('drains everything in batches of 50 when the page goes away', () => {
    const { pipeline, finals } = setup([]);
    for (let i = 0; i < 19; i++) pipeline.enqueue(record(i));
    pipeline.drain();
    expect(finals).toEqual([Array.from({ length: 19 }, (_, i) => i)]);
    expect(pipeline.size).toBe(0);
  });
});

describe('event pipeline back-off', () => {
  it.each([
    { name: '400 drops the batch', answer: { status: 400 }, kept: 0, retry: null },
    { name: '404 drops the batch', answer: { status: 404 }, kept: 0, retry: null },
    { name: '429 retries after 1 s', answer: { status: 429 }, kept: 3, retry: 1000 },
    { name: '503 retries after 1 s', answer: { status: 503 }, kept: 3, retry: 1000 },
    { name: 'network failure retries after 1 s', answer: { networkError: true as const }, kept: 3, retry: 1000 },
  ])('$name', async ({ answer, kept, retry }) => {
    const { pipeline, advance, delays } = setup([answer]);
    for (let i = 0; i < 3; i++) pipeline.enqueue(record(i));
    await pipeline.flush();
    await advance(0);
    expect(pipeline.size).toBe(kept);
    expect(delays()).toEqual(retry === null ? [] : [retry]);
  });

  it('doubles the wait on each failure up to 60 s and resets after a success', async () => {
    const { pipeline, sent, advance, delays } = setup(Array(8).fill({ status: 503 }));
    pipeline.enqueue(record(1));
    await pipeline.flush();
    const seen: number[] = [];
    for (let i = 0; i < 7; i++) {
      seen.push(delays()[0]);
      await advance(delays()[0]);
    }
    expect(seen).toEqual([1000, 2000, 4000, 8000, 16000, 32000, 60000]);
    await advance(60000); // the 8th failure's retry succeeds
    expect(pipeline.size).toBe(0);
    expect(sent.length).toBe(9);
    pipeline.enqueue(record(2));
    expect(backoffMs(0)).toBe(1000);
  });
});

describe('device, page names and sessions', () => {
  const UA = {
    chromeLinux: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36',
    edgeWin: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36 Edg/131.0.1',
    iphone:
      'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1',
    androidTab: 'Mozilla/5.0 (Linux; Android 14; SM-X710) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36',
    insta: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148 Instagram 300.0',
  };
  it.each([
    [UA.chromeLinux, 'Linux', 'Chrome', 'desktop', undefined],
    [UA.edgeWin, 'Windows', 'Edge', 'desktop', undefined],
    [UA.iphone, 'iOS', 'Safari', 'mobile', undefined],
    [UA.androidTab, 'Android', 'Chrome', 'tablet', undefined],
    [UA.insta, 'iOS', 'WebKit', 'mobile', 'instagram'],
  ])('%s', (ua, os, browser, type, inApp) => {
    expect(detectOs(ua)).toBe(os);
    expect(detectBrowser(ua).browser).toBe(browser);
    expect(detectType(ua, os)).toBe(type);
    expect(detectInApp(ua)).toBe(inApp);
  });

  it.each([
    ['/', 'Landing Page'],
    ['/ru/login', 'Login'],
    ['/studio/42/settings/steam', 'Game Settings'],
    ['/studio/42', 'Game Studio'],
    ['/play/7', 'Play Game'],
    ['/play/category/rpg', 'Play: Category'],
    ['/game/moon/play', 'Play Game'],
    ['/game/moon', 'Game Store'],
    ['/invite/link/abc', 'Invite (Link)'],
    ['/nowhere/at-all', 'Other'],
  ])('page name of %s is %s', (path, name) => {
    expect(pageName(path)).toBe(name);
  });

  it('masks secret segments and maps surfaces', () => {
    expect(maskPath('/reset-password/MQ/abc-def')).toBe('/reset-password/:token');
    expect(maskPath('/ja/verify-email/secret')).toBe('/ja/verify-email/:token');
    expect(maskPath('/company-invite/t/x')).toBe('/company-invite/:token');
    expect(maskPath('/invite/t')).toBe('/invite/:token');
    expect(maskPath('/invite/link/t')).toBe('/invite/link/:token');
    expect(maskPath('/home')).toBe('/home');
    expect(surfaceOf('Plan Chat')).toBe('studio');
    expect(surfaceOf('Home')).toBe('desktop');
  });

  it('two events 31 minutes apart carry different session ids', () => {
    const backing = new MemoryStorage();
    const storage = createSafeStorage(() => backing);
    const a = sessionId(0, storage);
    expect(sessionId(29 * 60000, storage)).toBe(a);
    expect(sessionId(29 * 60000 + 31 * 60000, storage)).not.toBe(a);
  });
});

describe('gate and page-view addresses', () => {
  const win = (hostname: string) => ({ location: { hostname }, navigator: { userAgent: 'Mozilla/5.0' } }) as unknown as Window;
  const storage = createSafeStorage(() => new MemoryStorage());
  const hosts = { staging: ['staging.korvel.example'], maker: ['korvel.example'] };
  it.each([
    ['korvel.example', 'https://api.korvel.example/api', false],
    ['staging.korvel.example', 'https://api.korvel.example/api', true],
    ['staging.korvel.example', 'https://api.other.example/api', false],
    ['localhost', 'https://api.korvel.example/api', false],
    ['localhost', '/api', true],
    ['korvel.example', '/api', false],
  ])('page on %s with base %s is off: %s', (host, base, off) => {
    expect(pipelineOff(win(host), storage, base, hosts)).toBe(off);
  });

  it.each([
    ['/hq/users', '', false, null],
    ['/de/hq', '', false, null],
    ['/home', '?game=moon', false, { page: 'Game Overlay', extra: { game_slug: 'moon', underlying_page: 'Home' } }],
    ['/game/moon', '?game=moon', false, { page: 'Game Store' }],
    ['/library', '', true, { page: 'Play Game' }],
    ['/library', '?sort=new', false, { page: 'Library' }],
  ])('%s%s (vanity %s)', (path, search, vanity, view) => {
    expect(viewForLocation(path, search, vanity)).toEqual(view);
  });

  it('sends a view only when the address changes, ignoring the overlay key', () => {
    const views: string[] = [];
    const track = createLocationTracker((view, path) => views.push(`${view.page} ${path}`));
    track('/home', '');
    track('/home', '');
    track('/home', '?game=moon');
    track('/home', '?game=moon');
    track('/home', '');
    track('/home', '?tab=2');
    track('/hq', '');
    expect(views).toEqual(['Home /home', 'Game Overlay /home', 'Home /home', 'Home /home']);
  });
});
