import { describe, expect, it, vi } from 'vitest';
import { compareItems, itemLevel, mergeItems } from './items';
import { timelineRows } from './rows';
import { TimelineStore } from './store';
import type { TimelineChanges, TimelineItem, TimelinePage } from './types';

const prompt = (msgId: number, pos: string, over: Partial<TimelineItem> = {}): TimelineItem => ({
  id: `chat:${msgId}`,
  pos,
  kind: 'prompt',
  chat: { id: msgId, role: 'user', content: `p${msgId}`, created_at: '2026-05-01T10:00:00Z' },
  ...over,
});
const step = (run: string, entry: string, pos: string, rev: number, text = 'x'): TimelineItem => ({
  id: `step:${run}:${entry}`,
  pos,
  kind: 'step',
  run,
  rev,
  entry: { entry_id: entry, message: text },
});
const page = (over: Partial<TimelinePage> = {}): TimelinePage => ({
  contract: '1.2',
  items: [],
  runs: {},
  cards: {},
  changes: 'c1',
  ...over,
});
const changes = (over: Partial<TimelineChanges> = {}): TimelineChanges => ({ contract: '1.2', cursor: 'c2', ...over });
const ids = (s: TimelineStore) => s.getSnapshot().items.map((i) => i.id);

function loaded(items: TimelineItem[], over: Partial<TimelinePage> = {}) {
  const store = new TimelineStore();
  store.applyPage(page({ items, ...over }), 'newest');
  return store;
}

describe('item ordering and levels', () => {
  it('sorts by pos then id as plain text, and ignores items without id, pos or kind', () => {
    const store = loaded([
      prompt(3, 'b'),
      prompt(2, 'a'),
      { ...prompt(1, 'a'), id: 'chat:0' },
      { id: 'x', pos: 'c' } as unknown as TimelineItem,
      { pos: 'c', kind: 'step' } as unknown as TimelineItem,
    ]);
    expect(ids(store)).toEqual(['chat:0', 'chat:2', 'chat:3']);
    // Plain text comparison, not numeric or locale-aware.
    expect(compareItems(prompt(1, '10'), prompt(2, '9'))).toBeLessThan(0);
  });

  it.each([
    ['0001.0', 0],
    ['0001.1.3', 1],
    ['0001.2', 2],
    ['0001', 3],
    ['0001.x', 3],
  ])('level of %s is %i', (pos, level) => {
    expect(itemLevel(prompt(1, pos))).toBe(level);
  });

  it('merges new items into the middle, the front and the end', () => {
    const held = [prompt(2, 'b'), prompt(4, 'd')];
    expect(mergeItems(held, [prompt(5, 'e'), prompt(1, 'a'), prompt(3, 'c')]).map((i) => i.pos)).toEqual(['a', 'b', 'c', 'd', 'e']);
    expect(mergeItems(held, [prompt(0, '0')]).map((i) => i.pos)).toEqual(['0', 'b', 'd']);
  });

  it('re-sorts when a held item moves', () => {
    const held = [prompt(1, 'a'), prompt(2, 'b')];
    expect(mergeItems(held, [prompt(1, 'c')]).map((i) => i.id)).toEqual(['chat:2', 'chat:1']);
  });
});

describe('identity kept when unchanged', () => {
  it('an equal changes answer emits nothing and keeps every object', () => {
    const store = loaded([prompt(1, 'a'), step('r1', 'e1', 'a.1', 2)], {
      runs: { r1: { live: true } },
      cards: { L: { launch_id: 'L', rev: 1 } },
    });
    const before = store.getSnapshot();
    const listener = vi.fn();
    store.subscribe(listener);
    store.applyChanges(
      changes({
        items: [structuredClone(before.items[0]), structuredClone(before.items[1])],
        runs: { r1: { live: true } },
        cards: { L: { launch_id: 'L', rev: 1 } },
      }),
    );
    expect(listener).not.toHaveBeenCalled();
    expect(store.getSnapshot()).toBe(before);
  });

  it('a changed item replaces only itself', () => {
    const store = loaded([prompt(1, 'a'), step('r1', 'e1', 'a.1', 2)]);
    const [first, second] = store.getSnapshot().items;
    store.applyChanges(changes({ items: [step('r1', 'e1', 'a.1', 3, 'new text')] }));
    const items = store.getSnapshot().items;
    expect(items[0]).toBe(first);
    expect(items[1]).not.toBe(second);
    expect(items[1].entry?.message).toBe('new text');
  });

  it('a replace page keeps deeply equal objects and the list itself when all equal', () => {
    const store = loaded([prompt(1, 'a'), prompt(2, 'b')], { runs: { r1: { live: false } } });
    const before = store.getSnapshot();
    store.applyPage(page({ items: [prompt(2, 'b'), prompt(1, 'a')], runs: { r1: { live: false } } }), 'replace');
    expect(store.getSnapshot().items).toBe(before.items);
    expect(store.getSnapshot().runs).toBe(before.runs);
    store.applyPage(page({ items: [prompt(2, 'b')] }), 'replace');
    expect(store.getSnapshot().items).toEqual([before.items[1]]);
    expect(store.getSnapshot().items[0]).toBe(before.items[1]);
  });
});

describe('revision rules', () => {
  it.each([
    ['a step with a lower rev is ignored', step('r', 'e', 'a.1', 5), step('r', 'e', 'a.1', 4, 'older'), 'x'],
    ['a step with a higher rev replaces', step('r', 'e', 'a.1', 5), step('r', 'e', 'a.1', 6, 'newer'), 'newer'],
    ['a step without rev counts as -1', step('r', 'e', 'a.1', 0), { ...step('r', 'e', 'a.1', 0, 'norev'), rev: undefined }, 'x'],
    [
      'a prompt ignores rev',
      { ...prompt(1, 'a'), rev: 5 } as TimelineItem,
      { ...prompt(1, 'a'), rev: 1, reverted: true } as TimelineItem,
      undefined,
    ],
  ])('%s', (_name, held, incoming, message) => {
    const store = loaded([held]);
    store.applyChanges(changes({ items: [incoming] }));
    const item = store.getSnapshot().items[0];
    if (held.kind === 'step') expect(item.entry?.message).toBe(message);
    else expect(item.reverted).toBe(true);
  });

  it.each([
    ['a higher rev replaces the card', 2, 3, 'new'],
    ['an equal rev keeps the held card', 2, 2, 'old'],
    ['a lower rev keeps the held card', 2, 1, 'old'],
  ])('%s', (_name, heldRev, rev, status) => {
    const store = loaded([], { cards: { L: { launch_id: 'L', rev: heldRev, status: 'old' } } });
    store.applyChanges(changes({ cards: { L: { launch_id: 'L', rev, status: 'new' } } }));
    expect(store.getSnapshot().cards.L.status).toBe(status);
  });
});

describe('changes and pages', () => {
  it('removed runs drop their items, cards and record, and stay removed', () => {
    const helper: TimelineItem = { id: 'helper:L', pos: 'a.2', kind: 'helper', run: 'r1', launch_id: 'L', rev: 0 };
    const store = loaded([prompt(1, 'a'), step('r1', 'e', 'a.1', 0), helper, step('r2', 'e', 'b.1', 0)], {
      runs: { r1: { live: false }, r2: { live: true } },
      cards: { L: { launch_id: 'L' }, M: { launch_id: 'M' } },
    });
    expect(store.applyChanges(changes({ removed_runs: ['r1'] }))).toBe('ok');
    const s = store.getSnapshot();
    expect(s.items.map((i) => i.id)).toEqual(['chat:1', 'step:r2:e']);
    expect(Object.keys(s.cards)).toEqual(['M']);
    expect(Object.keys(s.runs)).toEqual(['r2']);
    store.applyChanges(changes({ items: [step('r1', 'late', 'a.3', 0)] }));
    store.applyPage(page({ items: [step('r1', 'old', 'a.0', 0)], before: 'b0' }), 'older');
    expect(ids(store)).toEqual(['chat:1', 'step:r2:e']);
  });

  it('a reload answer asks for the newest page and changes nothing', () => {
    const store = loaded([prompt(1, 'a')]);
    const before = store.getSnapshot();
    expect(store.applyChanges(changes({ reload: true, items: [prompt(2, 'b')] }))).toBe('reload');
    expect(store.getSnapshot()).toBe(before);
  });

  it.each([['2.0'], ['0.9'], [undefined], ['one']])('contract %s makes the snapshot incompatible for good', (contract) => {
    const store = new TimelineStore();
    store.applyPage(page({ contract, items: [prompt(1, 'a')] }), 'newest');
    expect(store.getSnapshot()).toMatchObject({ incompatible: true, loaded: false, items: [] });
    expect(store.applyChanges(changes())).toBe('incompatible');
    store.applyPage(page(), 'newest');
    expect(store.getSnapshot().incompatible).toBe(true);
  });

  it('cursors: changes and revert mark from newer pages and answers, the older cursor from every page', () => {
    const store = loaded([prompt(5, 'e')], { changes: 'c1', before: 'b1', revert_mark: 'm1' });
    expect(store.getSnapshot().hasOlder).toBe(true);
    store.applyPage(page({ items: [prompt(1, 'a')], changes: 'ignored', runs: { r0: { live: false } } }), 'older');
    expect(store.changesCursor).toBe('c1');
    expect(store.revertMark).toBe('m1');
    expect(store.getSnapshot().hasOlder).toBe(false);
    store.applyChanges(changes({ cursor: undefined }));
    expect(store.changesCursor).toBe('c1');
    expect(store.revertMark).toBeNull();
    store.applyChanges(changes({ cursor: 'c9', revert_mark: 'm2' }));
    expect([store.changesCursor, store.revertMark]).toEqual(['c9', 'm2']);
    expect(store.contractMinor).toBe(2);
  });

  it('older pages only add runs not yet known; merges replace runs that differ', () => {
    const store = loaded([], { runs: { r1: { live: true, current_action: 'a' } } });
    store.applyPage(page({ runs: { r1: { live: false }, r0: { live: false } } }), 'older');
    expect(store.getSnapshot().runs).toEqual({ r1: { live: true, current_action: 'a' }, r0: { live: false } });
    store.applyChanges(changes({ runs: { r1: { live: false } } }));
    expect(store.getSnapshot().runs.r1).toEqual({ live: false });
  });

  it('the live run is the live record whose item comes last', () => {
    const store = loaded([step('r1', 'e', 'b.1', 0), step('r2', 'e', 'a.1', 0)], {
      runs: { r1: { live: true }, r2: { live: true }, r3: {} },
    });
    expect(store.getSnapshot().liveRun).toBe('r1');
    store.applyChanges(changes({ runs: { r1: { live: false } } }));
    expect(store.getSnapshot().liveRun).toBe('r2');
  });
});

describe('placeholders', () => {
  it('are claimed by user-side items above their floor, two placeholders in order', () => {
    const store = loaded([
      prompt(10, 'a'),
      { id: 'chat:11', pos: 'b', kind: 'message', chat: { id: 11, role: 'assistant', content: '', created_at: '' } },
    ]);
    store.addPlaceholder('n1', 'first', { assets: [1], other: true });
    store.addPlaceholder('n2', 'second');
    const [p1, p2] = store.getSnapshot().placeholders;
    expect(p1).toMatchObject({ id: 'sending:n1', floor: 10, metadata: { assets: [1] }, endedAfterAsk: null });
    expect(p2.metadata).toBeNull();
    // An assistant message is not user-side.
    store.applyChanges(
      changes({ items: [{ id: 'chat:12', pos: 'c', kind: 'message', chat: { id: 12, role: 'assistant', content: '', created_at: '' } }] }),
    );
    expect(store.getSnapshot().placeholders).toHaveLength(2);
    store.applyChanges(changes({ items: [prompt(13, 'd')] }));
    expect(store.getSnapshot().placeholders.map((p) => p.nonce)).toEqual(['n2']);
    store.applyChanges(changes({ items: [{ ...prompt(14, 'e'), kind: 'steer' }] }));
    expect(store.getSnapshot().placeholders).toEqual([]);
  });

  it('a pending steering message of the live run claims, and counts toward the floor', () => {
    const store = loaded([prompt(1, 'a')], { runs: { r: { live: true, pending_steers: [{ steer_id: 's1', message_id: 7 }] } } });
    store.addPlaceholder('n1', 'steer me');
    expect(store.getSnapshot().placeholders[0].floor).toBe(7);
    store.applyChanges(
      changes({
        runs: {
          r: {
            live: true,
            pending_steers: [
              { steer_id: 's1', message_id: 7 },
              { steer_id: 's2', message_id: 8 },
            ],
          },
        },
      }),
    );
    expect(store.getSnapshot().placeholders).toEqual([]);
  });

  it('an ended placeholder waits for an answer asked after its end; drop removes at once', () => {
    const store = loaded([prompt(1, 'a')]);
    store.addPlaceholder('n1', 'x');
    store.addPlaceholder('n2', 'y');
    const early = store.beginAsk();
    store.endPlaceholder('n1');
    store.applyChanges(changes(), early);
    expect(store.getSnapshot().placeholders).toHaveLength(2);
    store.applyChanges(changes(), store.beginAsk());
    expect(store.getSnapshot().placeholders.map((p) => p.nonce)).toEqual(['n2']);
    store.dropPlaceholder('n2');
    expect(store.getSnapshot().placeholders).toEqual([]);
    const [a, b] = [store.nextNonce(36), new TimelineStore().nextNonce(36)];
    expect(a).toMatch(/^10-\d+$/);
    expect(b).not.toBe(a); // the counter is page-wide, not per store
  });
});

describe('rows', () => {
  it('insert missing pending steers after the live run’s last own row, then sending rows', () => {
    const steerItem: TimelineItem = {
      ...prompt(3, 'a.1'),
      id: 'chat:3',
      kind: 'steer',
      run: 'r',
      chat: { id: 3, role: 'user', content: 's', created_at: '', metadata: { steer_id: 's1' } },
    };
    const store = loaded([prompt(1, 'a'), { ...step('r', 'e1', 'a.0', 0) }, steerItem, step('r', 'e2', 'a.3', 0), prompt(9, 'z')], {
      runs: {
        r: {
          live: true,
          pending_steers: [
            { steer_id: 's1', message_id: 3 },
            { steer_id: 's2', content: 'faster' },
          ],
        },
      },
    });
    store.addPlaceholder('n', 'hi');
    expect(timelineRows(store.getSnapshot()).map((r) => r.key)).toEqual([
      'chat:1',
      'step:r:e1',
      'chat:3',
      'steer:s2',
      'step:r:e2',
      'chat:9',
      'sending:n',
    ]);
  });
});
