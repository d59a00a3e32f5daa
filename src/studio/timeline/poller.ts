// The timeline poller: loads the newest page, then follows the changes cursor on the
// studio-poll schedule. One cycle runs at a time; an epoch counter discards answers of
// loads that a newer load superseded, and nothing is applied after stop().
import type { TimelineStore } from './store';
import type { PageRequest, TimelineClient, TimelineScope } from './types';

export const FAILURE_DELAY_MS = 5000;
/** Page size asked for when turns were wanted but the server cannot page by turns. */
export const UNITS_FALLBACK_PAGE_SIZE = 500;

/** The studio-poll delays: 2 s busy, 5 s idle; hidden 10 s busy, 30 s idle. */
export function timelineDelay({ busy, hidden, failed }: { busy: boolean; hidden: boolean; failed: boolean }): number {
  if (failed) return FAILURE_DELAY_MS;
  if (hidden) return busy ? 10_000 : 30_000;
  return busy ? 2000 : 5000;
}

export interface TimelinePollerDeps {
  store: TimelineStore;
  client: TimelineClient;
  scope?: TimelineScope;
  /** The hook's own busy flag (a prompt being sent, a run being started). */
  busy(): boolean;
  isHidden(): boolean;
  onVisible(listener: () => void): () => void;
  /** A failed request; `beforeLoad` when nothing was loaded yet. */
  onFailure(error: unknown, beforeLoad: boolean): void;
  now?(): number;
}

export interface OlderRequest {
  units?: number;
  page_size?: number;
}

export class TimelinePoller {
  private running = false;
  private stopped = true;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private dueAt = 0;
  private failures = 0;
  private epoch = 0;
  private reloadWanted = false;
  private older: Promise<boolean> | null = null;
  private unlisten: (() => void) | null = null;

  constructor(private readonly deps: TimelinePollerDeps) {}

  private now(): number {
    return this.deps.now ? this.deps.now() : Date.now();
  }

  start(): void {
    if (!this.stopped) return;
    this.stopped = false;
    this.unlisten = this.deps.onVisible(() => this.becameVisible());
    void this.cycle();
  }

  stop(): void {
    this.stopped = true;
    this.clearTimer();
    this.unlisten?.();
    this.unlisten = null;
  }

  /** Runs a cycle at once unless one is running. */
  poke(): void {
    if (this.stopped || this.running) return;
    void this.cycle();
  }

  /** Loads the newest page in "replace" mode; a running cycle's answer is then ignored. */
  reload(): void {
    if (this.stopped) return;
    this.reloadWanted = true;
    this.epoch++;
    if (!this.running) void this.cycle();
  }

  private clearTimer(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  private delay(hidden: boolean): number {
    const busy = this.deps.store.getSnapshot().liveRun !== null || this.deps.busy();
    return timelineDelay({ busy, hidden, failed: this.failures > 0 });
  }

  private schedule(): void {
    if (this.stopped || this.deps.store.getSnapshot().incompatible) return;
    const delay = this.delay(this.deps.isHidden());
    this.dueAt = this.now() + delay;
    this.timer = setTimeout(() => void this.cycle(), delay);
  }

  private becameVisible(): void {
    if (this.stopped || this.running || !this.timer) return;
    if (this.dueAt - this.now() > this.delay(false)) void this.cycle();
  }

  private async loadNewest(mode: 'newest' | 'replace'): Promise<void> {
    const { store, client, scope } = this.deps;
    const epoch = ++this.epoch;
    const ask = store.beginAsk();
    const page = await client.page({}, scope);
    if (this.stopped || epoch !== this.epoch) return;
    store.applyPage(page, mode, ask);
  }

  private async cycle(): Promise<void> {
    this.clearTimer();
    if (this.stopped || this.running) return;
    this.running = true;
    const { store, client } = this.deps;
    const beforeLoad = !store.getSnapshot().loaded;
    try {
      if (this.reloadWanted) {
        this.reloadWanted = false;
        await this.loadNewest('replace');
      } else if (beforeLoad) {
        await this.loadNewest('newest');
      } else if (store.changesCursor) {
        const epoch = this.epoch;
        const ask = store.beginAsk();
        const answer = await client.changes(store.changesCursor);
        if (!this.stopped && epoch === this.epoch && store.applyChanges(answer, ask) === 'reload') await this.loadNewest('replace');
      }
      this.failures = 0;
    } catch (error) {
      if (!this.stopped) {
        this.failures++;
        this.deps.onFailure(error, beforeLoad && !store.getSnapshot().loaded);
      }
    } finally {
      this.running = false;
    }
    if (this.reloadWanted) void this.cycle();
    else this.schedule();
  }

  /** Loads one older page; true when it was applied. A second call shares the pending one. */
  loadOlder(request: OlderRequest = {}): Promise<boolean> {
    if (this.older) return this.older;
    const { store, client, scope } = this.deps;
    const cursor = store.olderCursor;
    if (this.stopped || !store.getSnapshot().loaded || !cursor) return Promise.resolve(false);
    const byUnits = request.units !== undefined && store.contractMinor >= 2 && !scope?.helper;
    const ask: PageRequest = byUnits
      ? { before: cursor, units: request.units }
      : { before: cursor, page_size: request.units !== undefined ? UNITS_FALLBACK_PAGE_SIZE : request.page_size };
    const epoch = this.epoch;
    const asked = store.beginAsk();
    this.older = client
      .page(ask, scope)
      .then(
        (page) => {
          if (this.stopped || epoch !== this.epoch || store.olderCursor !== cursor) return false;
          store.applyPage(page, 'older', asked);
          return true;
        },
        (error) => {
          if (!this.stopped) this.deps.onFailure(error, false);
          return false;
        },
      )
      .finally(() => {
        this.older = null;
      });
    return this.older;
  }
}
