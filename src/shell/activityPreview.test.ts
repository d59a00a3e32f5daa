import { createHoverIntent, previewItems, previewPlacement, readFeedPage, unreadRoomsRow } from './activityPreview';

describe('activity preview', () => {
  test.each([
    // anchor, panel height, viewport, placement
    ['beside the entry', { top: 200, right: 264 }, 300, { width: 1280, height: 800 }, { top: 200, left: 272, maxHeight: 600 }],
    [
      'pushed up to stay 12 px inside the bottom',
      { top: 700, right: 96 },
      300,
      { width: 1280, height: 800 },
      { top: 488, left: 104, maxHeight: 600 },
    ],
    ['taller than 600 px: capped', { top: 100, right: 96 }, 900, { width: 1280, height: 900 }, { top: 100, left: 104, maxHeight: 600 }],
    [
      'a short window: 12 px top and bottom',
      { top: 100, right: 96 },
      900,
      { width: 1280, height: 400 },
      { top: 12, left: 104, maxHeight: 376 },
    ],
    [
      'a narrow window: kept inside the right edge',
      { top: 50, right: 264 },
      200,
      { width: 500, height: 800 },
      { top: 50, left: 128, maxHeight: 600 },
    ],
  ])('%s', (_name, anchor, height, viewport, expected) => {
    expect(previewPlacement(anchor, height, viewport)).toEqual(expected);
  });

  test('rows: the first six usable items, unread marked, only in-app or https links', () => {
    const item = (id: number, over: Record<string, unknown> = {}) => ({
      id,
      title: `item ${id}`,
      url: `/studio/${id}`,
      is_read: true,
      updated_at: '2026-12-01T10:00:00Z',
      ...over,
    });
    const page = readFeedPage({
      results: [
        item(1, { is_read: false }),
        item(2, { url: 'javascript:alert(1)', action: { url: 'https://korvel.example/x' } }),
        item(3, { url: '//evil.example/x' }),
        { id: 'four', title: 'no numeric id' },
        item(5, { title: '' }),
        item(6, { url: 'http://plain.example/' }),
        item(7),
        item(8),
        item(9),
        item(10),
      ],
      next: 'c2',
    });
    expect(page.next).toBe('c2');
    expect(previewItems(page).map((i) => [i.id, i.url, i.unread])).toEqual([
      [1, '/studio/1', true],
      [2, 'https://korvel.example/x', false],
      [3, null, false],
      [6, null, false],
      [7, '/studio/7', false],
      [8, '/studio/8', false],
    ]);
    expect(previewItems(readFeedPage([item(4)]))).toHaveLength(1);
    expect(previewItems(readFeedPage(null))).toEqual([]);
  });

  const room = (room_id: unknown, unread: number, at: string | null, game: Record<string, unknown> = {}) => ({
    room_id,
    unread,
    enabled: true,
    game: { id: 500, name: `Game ${String(room_id)}`, ...game },
    last_message: at ? { author: { username: 'maya' }, text: 'hi', created_at: at } : null,
  });

  test.each([
    ['no rooms', [], null],
    ['no unread room', [room('a', 0, '2026-12-01T10:00:00Z')], null],
    ['a page of rooms is read as well', { results: [room('a', 2, null)] }, { count: 1, ids: ['a'], to: '/activity?room=a' }],
    [
      'unread first, newest message next, then the server order; three pictures, the first room opened',
      [
        room('old', 1, '2026-12-01T08:00:00Z'),
        room('read', 0, '2026-12-01T12:00:00Z'),
        room('new', 4, '2026-12-01T11:00:00Z'),
        room('silent-a', 1, null),
        room('silent-b', 2, 'not a date'),
      ],
      { count: 4, ids: ['new', 'old', 'silent-a'], to: '/activity?room=new' },
    ],
    [
      'numeric ids; rooms without an id are left out',
      [{ unread: 3 }, room(null, 3, null), room(42, 1, null)],
      { count: 1, ids: ['42'], to: '/activity?room=42' },
    ],
    [
      'an id that is not a plain word stays one query value',
      [room('a&b=c #x', 1, null)],
      { count: 1, ids: ['a&b=c #x'], to: '/activity?room=a%26b%3Dc+%23x' },
    ],
  ])('unread rooms row: %s', (_name, body, expected) => {
    const row = unreadRoomsRow(body);
    expect(row && { count: row.count, ids: row.pictures.map((p) => p.name.replace('Game ', '')), to: row.to }).toEqual(expected);
  });

  test('unread rooms row: pictures only from https or our origin, the language prefix kept', () => {
    const row = unreadRoomsRow(
      [
        room('a', 1, null, { poster_url: 'https://cdn.example/a.webp' }),
        room('b', 1, null, { poster_url: 'javascript:alert(1)' }),
        room('c', 1, null, { id: 7, poster_url: '/media/c.webp' }),
      ],
      '/ja',
    );
    expect(row?.pictures).toEqual([
      { id: '500', name: 'Game a', image: 'https://cdn.example/a.webp' },
      { id: '500', name: 'Game b', image: null },
      { id: '7', name: 'Game c', image: '/media/c.webp' },
    ]);
    expect(row?.to).toBe('/ja/activity?room=a');
  });

  test('hover: opens after 380 ms of rest, closes 240 ms after leaving, the panel keeps it open', () => {
    vi.useFakeTimers();
    try {
      const seen: boolean[] = [];
      const intent = createHoverIntent((open) => seen.push(open));
      intent.enter();
      vi.advanceTimersByTime(379);
      intent.leave();
      vi.advanceTimersByTime(1000);
      expect(seen).toEqual([false]);
      seen.length = 0;
      intent.enter();
      vi.advanceTimersByTime(380);
      intent.leave();
      vi.advanceTimersByTime(200);
      intent.stay(); // the pointer reached the panel
      vi.advanceTimersByTime(1000);
      expect(seen).toEqual([true]);
      intent.leave();
      vi.advanceTimersByTime(240);
      expect(seen).toEqual([true, false]);
    } finally {
      vi.useRealTimers();
    }
  });
});
