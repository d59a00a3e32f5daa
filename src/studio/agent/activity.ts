// Merging a run's activity rows and its helper agents' records. Rows are keyed by
// their stable id; a newer revision (or operation) replaces an older one, and an
// unchanged merge gives back the list it was handed.
import { LayeredIndex } from './layeredIndex';
import type { ActivityEntry, SubagentRecord } from './types';

export function activityKey(row: ActivityEntry): string {
  if (row.entry_id) return `e:${row.entry_id}`;
  if (row.tool_use_id) return `t:${row.tool_use_id}`;
  return [row.timestamp, row.type, row.category, row.message].map((p) => p ?? '').join('|');
}

const rev = (row: ActivityEntry) => (typeof row.rev === 'number' ? row.rev : -1);
const op = (row: ActivityEntry) => (typeof row.op === 'number' ? row.op : 0);

function sameContent(a: ActivityEntry, b: ActivityEntry): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const k of keys) if (JSON.stringify(a[k]) !== JSON.stringify(b[k])) return false;
  return true;
}

function replaces(next: ActivityEntry, old: ActivityEntry): boolean {
  if (rev(next) !== rev(old)) return rev(next) > rev(old);
  if (op(next) !== op(old)) return op(next) > op(old);
  return next !== old && (!next.entry_id || !sameContent(next, old));
}

const timeOf = (row: ActivityEntry): number => {
  if (typeof row.timestamp !== 'string') return NaN;
  return Date.parse(row.timestamp);
};

const hasSeq = (r: ActivityEntry) => typeof r.seq === 'number' && r.seq > 0;

/** One pass from `from`: a delta appended in order (the usual case) needs no sort. */
function alreadyOrdered(rows: readonly ActivityEntry[], from = 0): boolean {
  let lastSeq = -Infinity;
  let lastTime = -Infinity;
  let inRest = false;
  for (let i = from; i < rows.length; i++) {
    const row = rows[i];
    if (hasSeq(row)) {
      if (inRest || (row.seq as number) < lastSeq) return false;
      lastSeq = row.seq as number;
    } else {
      inRest = true;
      const t = timeOf(row);
      if (Number.isNaN(t) || t < lastTime) return false;
      lastTime = t;
    }
  }
  return true;
}

/**
 * Rows with a positive `seq` in ascending order, then the others by parsed time (a
 * textual comparison misorders stamps with and without fractional seconds); rows whose
 * time cannot be read keep their place relative to each other, after the timed ones.
 * `from` is where the first changed row sits in a list known to be ordered before it.
 */
function ordered(rows: ActivityEntry[], from = 0): ActivityEntry[] {
  if (alreadyOrdered(rows, from)) return rows;
  const withSeq = rows.filter((r) => typeof r.seq === 'number' && r.seq > 0);
  const rest = rows.filter((r) => !(typeof r.seq === 'number' && r.seq > 0));
  withSeq.sort((a, b) => (a.seq as number) - (b.seq as number));
  const indexed = rest.map((row, i) => ({ row, i, t: timeOf(row) }));
  indexed.sort((a, b) => {
    const at = Number.isNaN(a.t) ? Infinity : a.t;
    const bt = Number.isNaN(b.t) ? Infinity : b.t;
    return at === bt ? a.i - b.i : at - bt;
  });
  return [...withSeq, ...indexed.map((x) => x.row)];
}

/** Key index of a held list; lists are never changed in place, so it stays true. */
const indexes = new WeakMap<readonly ActivityEntry[], LayeredIndex<string, number>>();
/** Lists this module returned: ordered, so a merge checks the order only from its first change. */
const orderedLists = new WeakSet<readonly ActivityEntry[]>();

function indexOf(rows: readonly ActivityEntry[]): LayeredIndex<string, number> {
  let index = indexes.get(rows);
  if (!index) {
    const keys = new Map<string, number>();
    for (let i = 0; i < rows.length; i++) keys.set(activityKey(rows[i]), i);
    index = LayeredIndex.of(keys);
    indexes.set(rows, index);
  }
  return index;
}

export function mergeActivity(held: ActivityEntry[], incoming: readonly ActivityEntry[] | undefined): ActivityEntry[] {
  if (!incoming || incoming.length === 0) return held;
  const index = indexOf(held);
  const added = new Map<string, number>();
  let rows: ActivityEntry[] | null = null;
  let firstChange = held.length;
  for (const row of incoming) {
    if (typeof row !== 'object' || row === null) continue;
    const key = activityKey(row);
    const at = index.get(key) ?? added.get(key);
    const current = rows ?? held;
    if (at === undefined) {
      rows ??= held.slice();
      added.set(key, rows.length);
      rows.push(row);
    } else if (replaces(row, current[at])) {
      rows ??= held.slice();
      rows[at] = row;
      if (at < firstChange) firstChange = at;
    }
  }
  // A replaced or added row is a different object: the list has changed.
  if (!rows) return held;
  const from = orderedLists.has(held) || held.length === 0 ? Math.max(0, firstChange - 1) : 0;
  const sorted = ordered(rows, from);
  orderedLists.add(sorted);
  // Kept rows keep their places unless the list was sorted again.
  if (sorted === rows) indexes.set(sorted, index.with(added));
  return sorted;
}

/** Rows of a poll delta that break the ordering contract (kept, but reported). */
export function contractBreaches(rows: readonly ActivityEntry[] | undefined): ActivityEntry[] {
  if (!Array.isArray(rows)) return [];
  return rows.filter((r) => ['seq', 'op', 'rev', 'entry_id', 'agent_id'].some((k) => !(k in r)));
}

const isEmpty = (v: unknown) => v === null || v === undefined || v === '' || (Array.isArray(v) && v.length === 0);

function newer(a: SubagentRecord, b: SubagentRecord): [SubagentRecord, SubagentRecord] {
  const ra = typeof a.rev === 'number' ? a.rev : null;
  const rb = typeof b.rev === 'number' ? b.rev : null;
  if (ra !== null && rb !== null && ra !== rb) return ra > rb ? [b, a] : [a, b];
  const ta = Date.parse(a.updated_at ?? '') || 0;
  const tb = Date.parse(b.updated_at ?? '') || 0;
  return tb >= ta ? [a, b] : [b, a];
}

function earlier(a?: string, b?: string): string | undefined {
  const ta = Date.parse(a ?? '');
  const tb = Date.parse(b ?? '');
  if (Number.isNaN(ta)) return Number.isNaN(tb) ? undefined : b;
  if (Number.isNaN(tb)) return a;
  return ta <= tb ? a : b;
}

export function mergeSubagents(
  held: Record<string, SubagentRecord> | undefined,
  incoming: Record<string, SubagentRecord> | undefined,
): Record<string, SubagentRecord> | undefined {
  if (!incoming || Object.keys(incoming).length === 0) return held;
  const out: Record<string, SubagentRecord> = { ...(held ?? {}) };
  for (const [key, record] of Object.entries(incoming)) {
    const old = out[key];
    if (!old) {
      out[key] = { ...record, key: record.key ?? key };
      continue;
    }
    const [older, newest] = newer(old, record);
    const merged: SubagentRecord = { ...older };
    for (const [k, v] of Object.entries(newest)) if (!isEmpty(v)) merged[k] = v;
    const started = earlier(old.started_at, record.started_at);
    if (started !== undefined) merged.started_at = started;
    merged.key = merged.key ?? key;
    out[key] = merged;
  }
  return out;
}

/** What the card shows of the helpers: a change here re-renders the card. */
export function subagentSignature(subagents: Record<string, SubagentRecord> | undefined): string {
  if (!subagents) return '';
  return Object.keys(subagents)
    .sort()
    .map((k) => `${k}:${subagents[k].status ?? ''}:${subagents[k].current_action ?? ''}:${subagents[k].entry_count ?? ''}`)
    .join(';');
}
