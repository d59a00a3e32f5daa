// 100 incoming timeline items merged into 10,000 held ones: appended at the end, revised
// in place and spread through the list (each of these rebuilds the id index, the worst
// case), and through the store, which hands the index on. Anchor: <= 5 ms.
import { bench, describe } from 'vitest';
import { mergeItems } from './items';
import { TimelineStore } from './store';
import type { TimelineItem } from './types';

const pos = (i: number) => `${String(i).padStart(8, '0')}.1`;
const item = (i: number, rev = 0): TimelineItem => ({
  id: `step:r:${i}`,
  pos: pos(i * 2),
  kind: 'step',
  run: 'r',
  rev,
  entry: { entry_id: `e${i}`, message: `step ${i}`, seq: i },
});
const held = Array.from({ length: 10_000 }, (_, i) => item(i));
const appended = Array.from({ length: 100 }, (_, i) => item(10_000 + i));
const revised = Array.from({ length: 100 }, (_, i) => item(9_900 + i, 1));
const spread = Array.from({ length: 100 }, (_, i): TimelineItem => ({
  ...item(0),
  id: `chat:${i}`,
  kind: 'prompt',
  pos: pos(i * 200 + 1),
}));
// The store hands each list's id index to the next one: a run of changes answers, each
// adding 100 steps after 10,000 held items (the list grows as the answers arrive).
const store = new TimelineStore();
store.applyPage({ contract: '1.2', items: held, changes: 'c' }, 'newest');
let next = 10_000;
const answer = () => ({ contract: '1.2', cursor: 'c', items: Array.from({ length: 100 }, () => item(next++)) });
const unchanged = held.slice(-100).map((i) => structuredClone(i));

describe('timeline: 100 items into 10,000 held (anchor: <= 5 ms each)', () => {
  bench('appended', () => void mergeItems(held, appended));
  bench('revised in place', () => void mergeItems(held, revised));
  bench('spread through the list', () => void mergeItems(held, spread));
  bench('store: changes answer of 100 new steps', () => void store.applyChanges(answer()));
  bench('unchanged (deep-equal copies)', () => void mergeItems(held, unchanged));
});
