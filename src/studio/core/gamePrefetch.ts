// The open game's record asked for at boot, beside the user check and the page's code,
// so that the studio's first request (and the preview frame after it) does not wait for
// the page to render. The studio takes it once, while fresh; anything else asks again.
const FRESH_MS = 10_000;

let held: { gameId: number; at: number; answer: Promise<unknown> } | null = null;

/** The studio game of a path (/studio/{id}, /media, /canvas, language prefix already cut), or null. */
export function studioGameOfPath(rest: string): number | null {
  const m = /^\/studio\/([0-9]{1,15})(\/(media|canvas))?\/?$/.exec(rest);
  return m ? Number(m[1]) : null;
}

export function prefetchStudioGame(gameId: number, get: () => Promise<unknown>, now = Date.now()): void {
  const answer = get();
  // A failure is reported by the studio when it takes the answer, not here.
  answer.catch(() => undefined);
  held = { gameId, at: now, answer };
}

/** The prefetched answer for `gameId`, once and while fresh; otherwise null. */
export function takePrefetchedGame<T>(gameId: number, now = Date.now()): Promise<T> | null {
  const taken = held;
  held = null;
  if (!taken || taken.gameId !== gameId || now - taken.at > FRESH_MS) return null;
  return taken.answer as Promise<T>;
}
