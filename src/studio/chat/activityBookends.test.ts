import { describe, expect, it } from 'vitest';
import { BOOKENDS_BATCH, BookendsBook, readBookends, type Bookends, type FetchBookends } from './activityBookends';

const first = { entry_id: 'a', seq: 1, type: 'thinking', timestamp: '2026-01-01T00:00:00Z' };
const last = { entry_id: 'z', seq: 90, type: 'text', timestamp: '2026-01-01T00:03:00Z' };

describe('reading the bookends answer', () => {
  it.each([
    ['keyed by session', { sessions: { s1: { first, last } } }, { s1: { first, last } }],
    [
      'listed with their ids',
      {
        sessions: [
          { session_id: 's1', first, last },
          { first, last },
        ],
      },
      { s1: { first, last } },
    ],
    ['a run without entries', { sessions: { s1: { first: null } } }, { s1: { first: null, last: null } }],
    ['no sessions at all', {}, {}],
    ['not an object', null, {}],
  ])('%s', (_, answer, want) => expect({ ...readBookends(answer) }).toEqual(want));
});

function rig(answer: (ids: string[]) => Promise<Record<string, Bookends>>) {
  const calls: string[][] = [];
  const fetch: FetchBookends = (ids) => (calls.push(ids), answer(ids));
  return { calls, book: new BookendsBook(fetch) };
}

describe("asking for folded runs' bookends", () => {
  it('runs drawn in the same moment go in one call; held ones are not asked again', async () => {
    const { calls, book } = rig(async (ids) => Object.fromEntries(ids.filter((id) => id !== 'gone').map((id) => [id, { first, last }])));
    await Promise.all(['s1', 's2', 'gone', 's1'].map((id) => book.request(id)));
    expect(calls).toEqual([['s1', 's2', 'gone']]);
    expect(book.get('s1')).toEqual({ first, last });
    expect(book.get('gone')).toEqual({ first: null, last: null });
    await book.request('s2');
    expect(calls).toHaveLength(1);
  });

  it(`asks in batches of ${BOOKENDS_BATCH}`, async () => {
    const { calls, book } = rig(async () => ({}));
    await Promise.all(Array.from({ length: BOOKENDS_BATCH + 3 }, (_, i) => book.request(`s${i}`)));
    expect(calls.map((c) => c.length)).toEqual([BOOKENDS_BATCH, 3]);
  });

  it('a failed call is not kept: the next drawing asks again', async () => {
    let fail = true;
    const { calls, book } = rig(async (ids) => {
      if (fail) throw new Error('offline');
      return Object.fromEntries(ids.map((id) => [id, { first, last }]));
    });
    await book.request('s1');
    expect(book.get('s1')).toBeUndefined();
    fail = false;
    await book.request('s1');
    expect(calls).toHaveLength(2);
    expect(book.get('s1')?.first).toEqual(first);
  });
});
