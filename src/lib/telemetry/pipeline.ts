// The first-party event pipeline: events queue in memory (newest 500), go out in
// batches of 50 every 5 s or once 20 are waiting, and a failed send backs off
// exponentially up to a minute. Clock, timers and transport are injected.

export interface EventRecord {
  type: string;
  event_id: string;
  occurred_at: string;
  session_id: string;
  surface: string;
  props: Record<string, unknown>;
}

export type SendOutcome = { status: number; body?: unknown } | { networkError: true };

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export interface PipelineDeps {
  send(body: string): Promise<SendOutcome>;
  /** Final delivery while the page goes away: must not wait for answers. */
  sendFinal(body: string): void;
  batchBody(events: EventRecord[]): Record<string, unknown>;
  timers?: Timers;
  onAnswer?(body: unknown): void;
}

export const MAX_QUEUE = 500;
export const BATCH = 50;
export const FLUSH_AT = 20;
export const FLUSH_EVERY_MS = 5000;
export const MAX_BACKOFF_MS = 60000;

const realTimers: Timers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (h) => clearInterval(h as ReturnType<typeof setInterval>),
};

export function backoffMs(failures: number): number {
  return Math.min(MAX_BACKOFF_MS, 1000 * 2 ** failures);
}

export class EventPipeline {
  private queue: EventRecord[] = [];
  private sending = false;
  private retryTimer: unknown = null;
  private interval: unknown = null;
  private failures = 0;
  private readonly timers: Timers;

  constructor(private readonly deps: PipelineDeps) {
    this.timers = deps.timers ?? realTimers;
  }

  start(): void {
    if (this.interval === null) this.interval = this.timers.setInterval(() => void this.flush(), FLUSH_EVERY_MS);
  }

  stop(): void {
    if (this.interval !== null) this.timers.clearInterval(this.interval);
    if (this.retryTimer !== null) this.timers.clearTimeout(this.retryTimer);
    this.interval = null;
    this.retryTimer = null;
  }

  get size(): number {
    return this.queue.length;
  }

  get pendingRetry(): boolean {
    return this.retryTimer !== null;
  }

  enqueue(record: EventRecord): void {
    this.queue.push(record);
    if (this.queue.length > MAX_QUEUE) this.queue.splice(0, this.queue.length - MAX_QUEUE);
    if (this.queue.length >= FLUSH_AT) void this.flush();
  }

  async flush(): Promise<void> {
    if (this.sending || this.retryTimer !== null || this.queue.length === 0) return;
    const batch = this.queue.splice(0, BATCH);
    this.sending = true;
    let outcome: SendOutcome;
    try {
      outcome = await this.deps.send(JSON.stringify(this.deps.batchBody(batch)));
    } catch {
      outcome = { networkError: true };
    }
    this.sending = false;
    if ('status' in outcome && outcome.status < 400) {
      this.failures = 0;
      this.deps.onAnswer?.(outcome.body);
      if (this.queue.length >= FLUSH_AT) void this.flush();
      return;
    }
    const retryable = 'networkError' in outcome || outcome.status === 429 || outcome.status >= 500;
    if (!retryable) return; // a refused batch would be refused again
    this.queue.unshift(...batch);
    if (this.queue.length > MAX_QUEUE) this.queue.splice(0, this.queue.length - MAX_QUEUE);
    const delay = backoffMs(this.failures);
    this.failures++;
    this.retryTimer = this.timers.setTimeout(() => {
      this.retryTimer = null;
      void this.flush();
    }, delay);
  }

  /** Adds props to an event still waiting in the queue; false once it has left. */
  amend(eventId: string, props: Record<string, unknown>): boolean {
    const record = this.queue.find((r) => r.event_id === eventId);
    if (!record) return false;
    record.props = { ...record.props, ...props };
    return true;
  }

  /** The page is hidden or going away: everything queued leaves now. */
  drain(): void {
    while (this.queue.length > 0) {
      const batch = this.queue.splice(0, BATCH);
      this.deps.sendFinal(JSON.stringify(this.deps.batchBody(batch)));
    }
  }
}
