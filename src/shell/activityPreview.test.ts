import { createHoverIntent, previewItems, previewPlacement, readFeedPage } from './activityPreview';

describe('activity preview', () => {
  test.each([
    // anchor, panel height, viewport, placement
    ['beside the entry', { top: 200, right: 264 }, 300, { width: 1280, height: 800 }, { top: 200, left: 272, maxHeight: 600 }],
    ['pushed up to stay 12 px inside the bottom', { top: 700, right: 96 }, 300, { width: 1280, height: 800 }, { top: 488, left: 104, maxHeight: 600 }],
    ['taller than 600 px: capped', { top: 100, right: 96 }, 900, { width: 1280, height: 900 }, { top: 100, left: 104, maxHeight: 600 }],
    ['a short window: 12 px top and bottom', { top: 100, right: 96 }, 900, { width: 1280, height: 400 }, { top: 12, left: 104, maxHeight: 376 }],
    ['a narrow window: kept inside the right edge', { top: 50, right: 264 }, 200, { width: 500, height: 800 }, { top: 50, left: 128, maxHeight: 600 }],
  ])('%s', (_name, anchor, height, viewport, expected) => {
    expect(previewPlacement(anchor, height, viewport)).toEqual(expected);
  });

  test('rows: the first six usable items, unread marked, only in-app or https links', () => {
    const item = (id: number, over: Record<string, unknown> = {}) => ({ id, title: `item ${id}`, url: `/studio/${id}`, is_read: true, updated_at: '2026-12-01T10:00:00Z', ...over });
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
