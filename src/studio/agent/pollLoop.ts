// The studio poll's scheduler: one cycle in flight at a time, the next one scheduled
// when the previous settled, cut short when the page becomes visible during a long
// wait, and stopped for good by stop() (a late answer is then ignored).

export interface PollLoopDeps<A> {
  fetch(signal: AbortSignal): Promise<A>;
  /** Applies an answer and gives the delay before the next cycle. */
  onAnswer(answer: A): number;
  /** Logs a failure and gives the delay before the next cycle. */
  onError(error: unknown): number;
  isHidden(): boolean;
  onVisible(listener: () => void): () => void;
}

export function startPollLoop<A>(deps: PollLoopDeps<A>): { stop(): void; pollNow(): void } {
  let stopped = false;
  let running = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let scheduledDelay = 0;
  let controller: AbortController | null = null;

  const schedule = (delay: number) => {
    if (stopped) return;
    scheduledDelay = delay;
    timer = setTimeout(cycle, delay);
  };

  async function cycle() {
    timer = null;
    if (stopped || running) return;
    running = true;
    controller = new AbortController();
    let delay: number;
    try {
      const answer = await deps.fetch(controller.signal);
      if (stopped) return;
      delay = deps.onAnswer(answer);
    } catch (error) {
      if (stopped) return;
      delay = deps.onError(error);
    } finally {
      running = false;
      controller = null;
    }
    schedule(delay);
  }

  const unlisten = deps.onVisible(() => {
    if (stopped || running || !timer) return;
    // Only the long wait of an idle hidden page is cut short.
    if (scheduledDelay < 30_000) return;
    clearTimeout(timer);
    timer = null;
    void cycle();
  });

  void cycle();
  return {
    stop() {
      stopped = true;
      if (timer) clearTimeout(timer);
      controller?.abort();
      unlisten();
    },
    pollNow() {
      if (stopped || running) return;
      if (timer) clearTimeout(timer);
      timer = null;
      void cycle();
    },
  };
}
