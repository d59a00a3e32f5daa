// The "sending" rows of prompts the column sent: each is kept while its send counts as
// sent, and ended once the agent is idle (at once when it turns idle, or 15 s after the
// send when no run started); a failed send drops its row.
import type { TimelineStore } from '../timeline/store';

export const SEND_SETTLE_MS = 15_000;

/** "dispatched", "steered" or no result count as sent. */
export const countsAsSent = (result: unknown) =>
  result === undefined || result === null || result === 'dispatched' || result === 'steered' || result === true;

export interface SendBookDeps {
  store: TimelineStore;
  running(): boolean;
  poke(): void;
  setTimer?(fn: () => void, ms: number): unknown;
}

export class SendBook {
  private waiting = new Set<string>();
  constructor(private readonly deps: SendBookDeps) {}

  /** Adds the row; gives its nonce. */
  open(text: string, metadata: Record<string, unknown> | null): string {
    const nonce = this.deps.store.nextNonce();
    this.deps.store.addPlaceholder(nonce, text, metadata);
    return nonce;
  }

  settle(nonce: string, sent: boolean): void {
    if (!sent) {
      this.deps.store.dropPlaceholder(nonce);
    } else {
      this.waiting.add(nonce);
      (this.deps.setTimer ?? setTimeout)(() => {
        if (!this.waiting.has(nonce) || this.deps.running()) return;
        this.end(nonce);
      }, SEND_SETTLE_MS);
    }
    this.deps.poke();
  }

  /** The agent turned idle: every row waiting to end ends now. */
  idle(): void {
    if (!this.waiting.size) return;
    for (const nonce of [...this.waiting]) this.end(nonce);
    this.deps.poke();
  }

  private end(nonce: string) {
    this.waiting.delete(nonce);
    this.deps.store.endPlaceholder(nonce);
  }
}

/** The metadata a sending row carries: the prompt's assets and reference games. */
export function placeholderMeta(
  options: { __assetMeta?: unknown[]; referenceGames?: unknown[] } | undefined,
): Record<string, unknown> | null {
  const meta: Record<string, unknown> = {};
  if (options?.__assetMeta?.length) meta.assets = options.__assetMeta;
  if (options?.referenceGames?.length) meta.reference_games = options.referenceGames;
  return Object.keys(meta).length ? meta : null;
}
