// Pure pieces of the timeline: item validation and ordering, deep equality and the
// linear merge that keeps unchanged objects (and an unchanged list) identical.
import type { TimelineItem } from './types';

export function deepEqual(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a)) {
    const bb = b as unknown[];
    return a.length === bb.length && a.every((x, i) => deepEqual(x, bb[i]));
  }
  const ka = Object.keys(a as object);
  const ra = a as Record<string, unknown>;
  const rb = b as Record<string, unknown>;
  if (ka.length !== Object.keys(rb).length) return false;
  return ka.every((k) => Object.prototype.hasOwnProperty.call(rb, k) && deepEqual(ra[k], rb[k]));
}

export function isItem(value: unknown): value is TimelineItem {
  if (!value || typeof value !== 'object') return false;
  const v = value as Record<string, unknown>;
  return typeof v.id === 'string' && typeof v.pos === 'string' && typeof v.kind === 'string';
}

/** Sort order: `pos`, then `id`, as plain text (not locale) comparison. */
export function compareItems(a: TimelineItem, b: TimelineItem): number {
  if (a.pos !== b.pos) return a.pos < b.pos ? -1 : 1;
  if (a.id !== b.id) return a.id < b.id ? -1 : 1;
  return 0;
}

/** The number after the first "." of `pos`; 3 when absent or not a number. */
export function itemLevel(item: TimelineItem): number {
  const dot = item.pos.indexOf('.');
  if (dot < 0) return 3;
  const digits = /^\d+/.exec(item.pos.slice(dot + 1));
  return digits ? Number(digits[0]) : 3;
}

export const revOf = (value: { rev?: unknown } | undefined): number => (typeof value?.rev === 'number' ? value.rev : -1);

const REVISED_KINDS = new Set(['step', 'helper']);

/** Sorted list of incoming items, keeping a held object wherever it is deeply equal. */
export function rebuildItems(held: readonly TimelineItem[], incoming: readonly TimelineItem[]): readonly TimelineItem[] {
  const byId = new Map(held.map((i) => [i.id, i]));
  const unique = new Map<string, TimelineItem>();
  for (const item of incoming) unique.set(item.id, item);
  const next = [...unique.values()].map((item) => {
    const old = byId.get(item.id);
    return old && deepEqual(old, item) ? old : item;
  });
  next.sort(compareItems);
  return sameList(next, held) ? held : next;
}

// Id index of a list, handed from each merged list to its successor so a changes answer
// does not rebuild it; a list whose index was handed on rebuilds its own when reused.
const indexCache = new WeakMap<readonly TimelineItem[], Map<string, TimelineItem>>();

function takeIndex(list: readonly TimelineItem[]): Map<string, TimelineItem> {
  const held = indexCache.get(list);
  if (held) {
    indexCache.delete(list);
    return held;
  }
  return new Map(list.map((item) => [item.id, item]));
}

/** Position of a held object: binary search by (pos, id), else a scan (the list is being re-sorted). */
function positionOf(list: readonly TimelineItem[], item: TimelineItem, sorted: boolean): number {
  if (sorted) {
    let lo = 0;
    let hi = list.length - 1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      const c = compareItems(list[mid], item);
      if (c === 0) return list[mid] === item ? mid : list.indexOf(item);
      if (c < 0) lo = mid + 1;
      else hi = mid - 1;
    }
  }
  return list.indexOf(item);
}

/** Merges incoming items into the sorted held list; returns the held list when nothing changed. */
export function mergeItems(held: readonly TimelineItem[], incoming: readonly TimelineItem[]): readonly TimelineItem[] {
  if (incoming.length === 0) return held;
  const index = takeIndex(held);
  let list: TimelineItem[] | null = null;
  let resort = false;
  const fresh = new Map<string, TimelineItem>();
  for (const item of incoming) {
    const old = index.get(item.id);
    if (old === undefined) {
      fresh.set(item.id, item);
      continue;
    }
    if (REVISED_KINDS.has(item.kind) && revOf(item) < revOf(old)) continue;
    if (deepEqual(old, item)) continue;
    list ??= held.slice();
    list[positionOf(list, old, !resort)] = item;
    index.set(item.id, item);
    if (old.pos !== item.pos) resort = true;
  }
  let base: readonly TimelineItem[] = list ?? held;
  if (resort) base = [...base].sort(compareItems);
  if (fresh.size > 0) {
    const added = [...fresh.values()].sort(compareItems);
    for (const item of added) index.set(item.id, item);
    base = mergeSorted(base, added);
  }
  indexCache.set(base, index);
  return base;
}

function mergeSorted(a: readonly TimelineItem[], b: readonly TimelineItem[]): TimelineItem[] {
  if (a.length === 0 || compareItems(a[a.length - 1], b[0]) < 0) return [...a, ...b];
  if (compareItems(b[b.length - 1], a[0]) < 0) return [...b, ...a];
  const out: TimelineItem[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) out.push(compareItems(a[i], b[j]) <= 0 ? a[i++] : b[j++]);
  while (i < a.length) out.push(a[i++]);
  while (j < b.length) out.push(b[j++]);
  return out;
}

export function sameList<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((x, i) => x === b[i]);
}

/** Rebuilds a keyed map from the incoming one, keeping deeply equal held values. */
export function rebuildMap<T>(held: Readonly<Record<string, T>>, incoming: Record<string, T>): Readonly<Record<string, T>> {
  const next: Record<string, T> = {};
  for (const [key, value] of Object.entries(incoming)) {
    const old = held[key];
    next[key] = old !== undefined && deepEqual(old, value) ? old : value;
  }
  return sameMap(next, held) ? held : next;
}

export function sameMap<T>(a: Readonly<Record<string, T>>, b: Readonly<Record<string, T>>): boolean {
  const ka = Object.keys(a);
  return ka.length === Object.keys(b).length && ka.every((k) => Object.prototype.hasOwnProperty.call(b, k) && a[k] === b[k]);
}
