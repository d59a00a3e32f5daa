// The browser client's reconnect ladder: about 1, 2, 5, 10 and then every 30 seconds,
// each delay jittered by ±20 %; a connection that stayed up 30 s starts the ladder over.
export const BACKOFF_MS = [1_000, 2_000, 5_000, 10_000, 30_000] as const;
export const STABLE_MS = 30_000;

export interface Ladder {
  index: number;
}

/** The next delay; raises the index. `openedAt` is 0 when the socket never opened. */
export function nextDelay(ladder: Ladder, now: number, openedAt: number, random: () => number = Math.random): number {
  if (openedAt > 0 && now - openedAt >= STABLE_MS) ladder.index = 0;
  const base = BACKOFF_MS[Math.min(ladder.index, BACKOFF_MS.length - 1)];
  ladder.index += 1;
  return Math.round(base * (0.8 + random() * 0.4));
}
