import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { splitEventBatches, jsonBytes, EVENT_MAX_BYTES } from './beacon';
import { PlayTracker } from './playTracker';

type Call = { path: string; body: Record<string, unknown>; resolve: (v: unknown) => void; reject: (e: unknown) => void };

function fakeWindow() {
  const doc = Object.assign(new EventTarget(), {
    visibilityState: 'visible' as 'visible' | 'hidden',
    focused: true,
    hasFocus() {
      return doc.focused;
    },
  });
  const pads: Array<{ index: number; timestamp: number } | null> = [];
  const win = Object.assign(new EventTarget(), { document: doc, navigator: { getGamepads: () => pads } });
  return { win, doc, pads };
}

const httpError = (status: number) => Object.assign(new Error(`HTTP ${status}`), { isAxiosError: true, response: { status, data: {} } });

describe('play tracker', () => {
  let calls: Call[];
  let beacons: Array<{ route: string; body: Record<string, unknown> }>;
  let reports: Array<[string, Record<string, unknown>]>;
  let w: ReturnType<typeof fakeWindow>;
  const gameWin = { postMessage: vi.fn() } as unknown as Window;

  const make = () => {
    const tracker = new PlayTracker(
      42,
      { surface: 'play', isOwner: false, gameName: 'Orbit', gamePublicId: 'pub', entryFields: () => ({ entry_surface: 'direct' }) },
      {
        api: {
          post: (path: string, body: unknown) =>
            new Promise((resolve, reject) => calls.push({ path, body: body as Record<string, unknown>, resolve, reject })),
        } as never,
        win: w.win as unknown as Window,
        frameWindow: () => gameWin,
        frameOrigin: () => 'https://play.example',
        report: (name, props) => reports.push([name, props]),
        beacon: (_id, route, body) => beacons.push({ route, body: body as Record<string, unknown> }),
      },
    );
    tracker.start();
    return tracker;
  };
  const fromGame = (data: unknown, source: unknown = gameWin) => w.win.dispatchEvent(Object.assign(new Event('message'), { data, source }));
  const setVisible = (visible: boolean) => {
    w.doc.visibilityState = visible ? 'visible' : 'hidden';
    w.doc.dispatchEvent(new Event('visibilitychange'));
  };
  const answerStart = async (token = 't1', playId = 1) => {
    const start = calls.find((c) => c.path === '/games/42/play/start/' && !('done' in c))!;
    Object.assign(start, { done: true });
    start.resolve({ play_token: token, play_id: playId });
    await vi.advanceTimersByTimeAsync(0);
  };
  const posts = (route: string) => calls.filter((c) => c.path === `/games/42/play/${route}/`);

  beforeEach(() => {
    vi.useFakeTimers();
    calls = [];
    beacons = [];
    reports = [];
    w = fakeWindow();
  });
  afterEach(() => vi.useRealTimers());

  it('counts active seconds, reports the start once after 3 s and sends heartbeats every 15 s', async () => {
    const tracker = make();
    expect(posts('start')[0].body).toEqual({ entry_surface: 'direct' });
    await answerStart();
    await vi.advanceTimersByTimeAsync(2000);
    expect(reports).toHaveLength(0);
    fromGame({ type: 'korvel-ready' });
    fromGame({ type: 'game-input' });
    fromGame({ type: 'game-input' });
    await vi.advanceTimersByTimeAsync(13_000);
    expect(reports.map((r) => r[0])).toEqual(['Game Play Started']);
    expect(reports[0][1]).toMatchObject({ game_id: 42, game_name: 'Orbit', game_public_id: 'pub', surface: 'play', is_owner: false });
    const [hb] = posts('heartbeat');
    expect(hb.body).toMatchObject({ play_token: 't1', duration_seconds: 15, interaction_count: 2 });
    expect(hb.body.load_ms).toBe(2000);
    expect(hb.body.first_input_ms).toBe(2000);
    hb.resolve({ play_token: 't2' });
    await vi.advanceTimersByTimeAsync(15_000);
    expect(posts('heartbeat')[1].body.play_token).toBe('t2');
    tracker.stop();
  });

  it('a background tab adds no duration and sends nothing on return until the next heartbeat', async () => {
    const tracker = make();
    await answerStart();
    await vi.advanceTimersByTimeAsync(5000);
    setVisible(false);
    expect(beacons.map((b) => b.route)).toEqual(['heartbeat']);
    expect(beacons[0].body.duration_seconds).toBe(5);
    await vi.advanceTimersByTimeAsync(9000);
    setVisible(true);
    expect(calls.length).toBe(1);
    await vi.advanceTimersByTimeAsync(1000);
    // The second at 15 s, counted visible again, is the only one added.
    expect(posts('heartbeat')[0].body.duration_seconds).toBe(6);
    tracker.stop();
  });

  it('a game reporting input 11 minutes old stops the duration even with the page focused', async () => {
    const tracker = make();
    await answerStart();
    fromGame({ type: 'korvel-ready' });
    await vi.advanceTimersByTimeAsync(15_000);
    expect(gameWin.postMessage).toHaveBeenCalledWith({ type: 'activity-status' }, 'https://play.example');
    expect(gameWin.postMessage).toHaveBeenCalledWith({ type: 'get-activity-status' }, 'https://play.example');
    const before = tracker.duration;
    await vi.advanceTimersByTimeAsync(11 * 60_000);
    // Page focus alone keeps counting while the game has not declared its own activity.
    expect(tracker.duration).toBeGreaterThan(before + 600);
    const counted = tracker.duration;
    fromGame({ type: 'activity-status-result', lastInputAt: Date.now() - 11 * 60_000 });
    await vi.advanceTimersByTimeAsync(5000);
    expect(tracker.duration).toBe(counted);
    fromGame({ type: 'activity-status-result', lastInputAt: Date.now() + 60_000 });
    await vi.advanceTimersByTimeAsync(3000);
    expect(tracker.duration).toBe(counted + 3);
    tracker.stop();
  });

  it('without focus, 10 idle minutes stop the count; a gamepad press wakes it', async () => {
    w.doc.focused = false;
    const tracker = make();
    w.pads.push({ index: 0, timestamp: 1 });
    await vi.advanceTimersByTimeAsync(10 * 60_000 + 5000);
    const stuck = tracker.duration;
    await vi.advanceTimersByTimeAsync(5000);
    expect(tracker.duration).toBe(stuck);
    w.pads[0] = { index: 0, timestamp: 2 };
    await vi.advanceTimersByTimeAsync(2000);
    expect(tracker.duration).toBe(stuck + 2);
    tracker.stop();
  });

  it('250 events before the start answer: newest 149 kept, 100 sent with the answer, 49 at the 10 s flush', async () => {
    const tracker = make();
    for (let i = 0; i < 250; i++) fromGame({ type: 'korvel-gameplay-event', event: { type: 'tick', n: i } });
    expect(tracker.buffer).toHaveLength(149);
    expect((tracker.buffer[0] as { n: number }).n).toBe(101);
    await answerStart();
    expect(posts('events')).toHaveLength(1);
    expect((posts('events')[0].body.events as Array<{ n: number }>).map((e) => e.n)).toEqual(
      Array.from({ length: 100 }, (_, i) => 101 + i),
    );
    await vi.advanceTimersByTimeAsync(10_000);
    expect(posts('events')[1].body.events).toHaveLength(49);
    fromGame({ type: 'korvel-gameplay-event', event: 'not an object' });
    fromGame({ type: 'korvel-gameplay-event', event: { type: 'x' } }, {});
    expect(tracker.buffer).toHaveLength(0);
    tracker.stop();
  });

  it('closing sends one heartbeat beacon and every buffered event in batches of 100', async () => {
    const tracker = make();
    await answerStart();
    for (let i = 0; i < 99; i++) fromGame({ type: 'korvel-gameplay-event', event: { type: 'a', i } });
    posts('events').forEach((c) => c.resolve({}));
    for (let i = 0; i < 150; i++) tracker.buffer.push({ type: 'b', i });
    setVisible(false);
    w.win.dispatchEvent(new Event('pagehide'));
    tracker.stop();
    expect(beacons.map((b) => b.route)).toEqual(['heartbeat', 'events', 'events', 'events']);
    expect(beacons.slice(1).map((b) => (b.body.events as unknown[]).length)).toEqual([100, 100, 49]);
    expect(beacons.every((b) => b.body.play_token === 't1')).toBe(true);
  });

  it('a refused token starts a new play once; a refused fresh play stops sending', async () => {
    const tracker = make();
    await answerStart('t1', 7);
    fromGame({ type: 'korvel-interaction' });
    await vi.advanceTimersByTimeAsync(15_000);
    posts('heartbeat')[0].reject(httpError(400));
    await vi.advanceTimersByTimeAsync(0);
    expect(tracker.token).toBeNull();
    expect(posts('start')).toHaveLength(2);
    await answerStart('t2', 7);
    expect(tracker.duration).toBe(0);
    expect(tracker.interactions).toBe(1);
    await vi.advanceTimersByTimeAsync(15_000);
    expect(posts('heartbeat')[1].body.play_token).toBe('t2');
    posts('heartbeat')[1].reject(httpError(400));
    await vi.advanceTimersByTimeAsync(15_000);
    expect(tracker.token).toBeNull();
    expect(posts('start')).toHaveLength(2);
    expect(posts('heartbeat')).toHaveLength(2);
    setVisible(false);
    expect(beacons).toHaveLength(0);
    tracker.stop();
  });

  it('a failed start sends no heartbeat, event or beacon and is not retried', async () => {
    const tracker = make();
    calls[0].reject(httpError(500));
    await vi.advanceTimersByTimeAsync(60_000);
    fromGame({ type: 'korvel-gameplay-event', event: { type: 'x' } });
    setVisible(false);
    tracker.stop();
    expect(calls).toHaveLength(1);
    expect(beacons).toHaveLength(0);
    expect(tracker.duration).toBe(60);
  });
});

describe('beacon batches', () => {
  it('drop an event that alone exceeds the body limit and cut by size and count', () => {
    const small = { type: 's' };
    const big = { type: 'b', pad: 'x'.repeat(3000) };
    const huge = { type: 'h', pad: 'x'.repeat(20_000) };
    const batches = splitEventBatches('tok', [small, huge, ...Array(8).fill(big), ...Array(150).fill(small)], 16 * 1024);
    expect(batches.flat()).not.toContain(huge);
    expect(batches.flat()).toHaveLength(159);
    for (const b of batches) {
      expect(b.length).toBeLessThanOrEqual(100);
      expect(jsonBytes({ play_token: 'tok', events: b })).toBeLessThanOrEqual(16 * 1024);
    }
    expect(jsonBytes(big)).toBeLessThan(EVENT_MAX_BYTES);
  });
});
