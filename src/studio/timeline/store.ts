// The timeline store: merges pages and changes into one snapshot, holds the "sending"
// placeholders of prompts not yet confirmed, and emits only when something changed.
import { deepEqual, isItem, mergeItems, rebuildItems, rebuildMap, revOf, sameList, sameMap } from './items';
import { claimPlaceholders, userSideFloor } from './placeholders';
import type {
  ChangesResult,
  HelperCard,
  PageMode,
  Placeholder,
  RunRecord,
  TimelineChanges,
  TimelineItem,
  TimelinePage,
  TimelineSnapshot,
} from './types';

const EMPTY: TimelineSnapshot = {
  items: [],
  runs: {},
  cards: {},
  liveRun: null,
  loaded: false,
  hasOlder: false,
  incompatible: false,
  placeholders: [],
};

/** Major and minor version of a contract text; null when it is not "N.M". */
export function parseContract(contract: unknown): { major: number; minor: number } | null {
  if (typeof contract !== 'string') return null;
  const m = /^(\d+)\.(\d+)/.exec(contract);
  return m ? { major: Number(m[1]), minor: Number(m[2]) } : null;
}

/** The only run whose record is live; with several, the one whose item comes last. */
export function findLiveRun(items: readonly TimelineItem[], runs: Readonly<Record<string, RunRecord>>): string | null {
  const live = Object.keys(runs).filter((id) => runs[id]?.live === true);
  if (live.length <= 1) return live[0] ?? null;
  const wanted = new Set(live);
  for (let i = items.length - 1; i >= 0; i--) {
    const run = items[i].run;
    if (run && wanted.has(run)) return run;
  }
  return live[live.length - 1];
}

function mergeCards(held: Readonly<Record<string, HelperCard>>, incoming: Record<string, HelperCard> | undefined) {
  if (!incoming) return held;
  let next: Record<string, HelperCard> | null = null;
  for (const [key, card] of Object.entries(incoming)) {
    const old = held[key];
    if (old && revOf(card) <= revOf(old)) continue;
    next ??= { ...held };
    next[key] = card;
  }
  return next ?? held;
}

function mergeRuns(held: Readonly<Record<string, RunRecord>>, incoming: Record<string, RunRecord> | undefined, onlyNew: boolean) {
  if (!incoming) return held;
  let next: Record<string, RunRecord> | null = null;
  for (const [key, run] of Object.entries(incoming)) {
    const old = held[key];
    if (old && (onlyNew || deepEqual(old, run))) continue;
    next ??= { ...held };
    next[key] = run;
  }
  return next ?? held;
}

/** Page-wide, so nonces stay unique across games and scopes. */
let nonceCounter = 0;

export class TimelineStore {
  private snapshot: TimelineSnapshot = EMPTY;
  private listeners = new Set<() => void>();
  private removedRuns = new Set<string>();
  private claimed = new Set<number>();
  private asks = 0;
  /** Cursor of the next changes call. */
  changesCursor: string | null = null;
  /** Cursor of the next older page. */
  olderCursor: string | null = null;
  revertMark: unknown = null;
  contractMinor = 0;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): TimelineSnapshot => this.snapshot;

  /** Counts a request; its number lets ended placeholders wait for a later answer. */
  beginAsk(): number {
    return ++this.asks;
  }

  /** A page-wide unique nonce: the time in base 36, "-" and a counter. */
  nextNonce(now = Date.now()): string {
    return `${now.toString(36)}-${++nonceCounter}`;
  }

  addPlaceholder(nonce: string, content: string, metadata?: Record<string, unknown> | null): Placeholder {
    const s = this.snapshot;
    const meta =
      metadata && (metadata.assets !== undefined || metadata.reference_games !== undefined)
        ? {
            ...(metadata.assets !== undefined ? { assets: metadata.assets } : {}),
            ...(metadata.reference_games !== undefined ? { reference_games: metadata.reference_games } : {}),
          }
        : null;
    const placeholder: Placeholder = {
      id: `sending:${nonce}`,
      nonce,
      content,
      metadata: meta,
      floor: userSideFloor(s.items, s.runs),
      endedAfterAsk: null,
      liveRunAtSend: s.liveRun,
    };
    this.commit({ ...s, placeholders: [...s.placeholders, placeholder] });
    return placeholder;
  }

  dropPlaceholder(nonce: string): void {
    const s = this.snapshot;
    const rest = s.placeholders.filter((p) => p.nonce !== nonce);
    if (rest.length !== s.placeholders.length) this.commit({ ...s, placeholders: rest });
  }

  endPlaceholder(nonce: string): void {
    const s = this.snapshot;
    if (!s.placeholders.some((p) => p.nonce === nonce && p.endedAfterAsk === null)) return;
    const asks = this.asks;
    this.commit({
      ...s,
      placeholders: s.placeholders.map((p) => (p.nonce === nonce && p.endedAfterAsk === null ? { ...p, endedAfterAsk: asks } : p)),
    });
  }

  /** False (and the snapshot made incompatible) when the contract is not major version 1. */
  private acceptContract(contract: unknown): boolean {
    const version = parseContract(contract);
    if (version?.major === 1) {
      this.contractMinor = version.minor;
      return true;
    }
    if (!this.snapshot.incompatible) this.commit({ ...this.snapshot, incompatible: true });
    return false;
  }

  private validItems(raw: unknown[] | undefined): TimelineItem[] {
    return (raw ?? []).filter(isItem).filter((item) => !item.run || !this.removedRuns.has(item.run));
  }

  applyPage(page: TimelinePage, mode: PageMode, ask?: number): void {
    if (this.snapshot.incompatible || !this.acceptContract(page.contract)) return;
    const s = this.snapshot;
    const rebuild = mode === 'replace' || (mode === 'newest' && !s.loaded);
    const incoming = this.validItems(page.items);
    const items = rebuild ? rebuildItems(s.items, incoming) : mergeItems(s.items, incoming);
    const cards = rebuild ? rebuildMap(s.cards, page.cards ?? {}) : mergeCards(s.cards, page.cards);
    const runs = rebuild ? rebuildMap(s.runs, page.runs ?? {}) : mergeRuns(s.runs, page.runs, mode === 'older');
    if (mode !== 'older') {
      this.changesCursor = page.changes ?? null;
      this.revertMark = page.revert_mark ?? null;
    }
    this.olderCursor = page.before ?? null;
    this.commit({ ...s, items, cards, runs, loaded: true, hasOlder: this.olderCursor !== null }, ask);
  }

  applyChanges(changes: TimelineChanges, ask?: number): ChangesResult {
    if (this.snapshot.incompatible || !this.acceptContract(changes.contract)) return 'incompatible';
    if (changes.reload === true) return 'reload';
    let { items, cards, runs } = this.snapshot;
    for (const run of changes.removed_runs ?? []) {
      this.removedRuns.add(run);
      ({ items, cards, runs } = dropRun(run, items, cards, runs));
    }
    items = mergeItems(items, this.validItems(changes.items));
    cards = mergeCards(cards, changes.cards);
    runs = mergeRuns(runs, changes.runs, false);
    if (changes.cursor) this.changesCursor = changes.cursor;
    this.revertMark = changes.revert_mark ?? null;
    this.commit({ ...this.snapshot, items, cards, runs }, ask);
    return 'ok';
  }

  /** Sets the snapshot (claiming placeholders first); emits only when a field changed. */
  private commit(next: TimelineSnapshot, ask?: number): void {
    const liveRun = findLiveRun(next.items, next.runs);
    const placeholders = claimPlaceholders({ ...next, liveRun }, this.claimed, ask ?? null);
    const prev = this.snapshot;
    const candidate: TimelineSnapshot = {
      items: next.items,
      runs: next.runs,
      cards: next.cards,
      liveRun,
      loaded: next.loaded,
      hasOlder: next.hasOlder,
      incompatible: next.incompatible,
      placeholders: sameList(placeholders, prev.placeholders) ? prev.placeholders : placeholders,
    };
    const unchanged =
      candidate.items === prev.items &&
      sameMap(candidate.runs, prev.runs) &&
      sameMap(candidate.cards, prev.cards) &&
      candidate.liveRun === prev.liveRun &&
      candidate.loaded === prev.loaded &&
      candidate.hasOlder === prev.hasOlder &&
      candidate.incompatible === prev.incompatible &&
      candidate.placeholders === prev.placeholders;
    if (unchanged) return;
    if (sameMap(candidate.runs, prev.runs)) candidate.runs = prev.runs;
    if (sameMap(candidate.cards, prev.cards)) candidate.cards = prev.cards;
    this.snapshot = candidate;
    for (const listener of [...this.listeners]) listener();
  }
}

function dropRun(
  run: string,
  items: readonly TimelineItem[],
  cards: Readonly<Record<string, HelperCard>>,
  runs: Readonly<Record<string, RunRecord>>,
) {
  const launches = new Set(items.filter((i) => i.run === run && typeof i.launch_id === 'string').map((i) => i.launch_id as string));
  const keptItems = items.filter((i) => i.run !== run);
  const keptCards = Object.fromEntries(
    Object.entries(cards).filter(([key, card]) => !launches.has(key) && card.run !== run && card.session_id !== run),
  );
  const keptRuns = Object.fromEntries(Object.entries(runs).filter(([key]) => key !== run));
  return {
    items: keptItems.length === items.length ? items : keptItems,
    cards: sameMap(keptCards, cards) ? cards : keptCards,
    runs: sameMap(keptRuns, runs) ? runs : keptRuns,
  };
}
