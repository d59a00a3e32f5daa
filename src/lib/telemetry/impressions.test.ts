import { BATCH, ImpressionQueue, SEND_AFTER_MS, cardOf, railSurface, type Impression } from './impressions';

function rig() {
  const sent: Impression[][] = [];
  let pending: (() => void) | null = null;
  let delay = 0;
  const queue = new ImpressionQueue({
    send: (items) => sent.push(items),
    setTimeout: (fn, ms) => {
      pending = fn;
      delay = ms;
      return 1;
    },
    clearTimeout: () => {
      pending = null;
    },
  });
  return { queue, sent, fire: () => pending?.(), delay: () => delay, pending: () => pending !== null };
}

describe('game-card impressions', () => {
  it.each([
    ['Trending Now', 'rail:trending_now'],
    ['top:week.1-b', 'rail:top:week.1-b'],
    ['Ünïcode/ Rail', 'rail:_n_code__rail'],
    ['x'.repeat(60), `rail:${'x'.repeat(35)}`],
  ])('rail %j reads as surface %j', (rail, surface) => {
    expect(railSurface(rail)).toBe(surface);
  });

  it('counts each game and rail once per path and sends ten seconds after the first', () => {
    const r = rig();
    expect(r.queue.seen('/play', '7', 'trending')).toBe(true);
    expect(r.queue.seen('/play', '7', 'trending')).toBe(false);
    expect(r.queue.seen('/play', '7', 'new')).toBe(true);
    expect(r.queue.seen('/saved', '7', 'trending')).toBe(true);
    expect(r.queue.seen('/play', '', 'trending')).toBe(false);
    expect(r.delay()).toBe(SEND_AFTER_MS);
    expect(r.sent).toEqual([]);
    r.fire();
    expect(r.sent).toEqual([
      [
        { game_id: '7', surface: 'rail:trending' },
        { game_id: '7', surface: 'rail:new' },
        { game_id: '7', surface: 'rail:trending' },
      ],
    ]);
  });

  it('sends in batches of 100 when the page hides, and nothing when empty', () => {
    const r = rig();
    for (let i = 0; i < 250; i++) r.queue.seen('/play', String(i), 'r');
    r.queue.flush();
    expect(r.sent.map((b) => b.length)).toEqual([BATCH, BATCH, 50]);
    expect(r.pending()).toBe(false);
    r.queue.flush();
    expect(r.sent).toHaveLength(3);
  });

  it.each([
    ['<div data-impression-rail="top"><a data-impression-game="5" id="t"></a></div>', { game: '5', rail: 'top' }],
    ['<div data-impression-rail="top"><a data-game-card="6" id="t"></a></div>', { game: '6', rail: 'top' }],
    ['<div><a data-impression-game="5" id="t"></a></div>', null],
    ['<div data-impression-rail="top"><a id="t"></a></div>', null],
  ])('card of %s', (html, want) => {
    document.body.innerHTML = html;
    expect(cardOf(document.getElementById('t')!)).toEqual(want);
  });
});
