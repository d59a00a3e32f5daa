// Which game cards were seen: a card counts once per path and rail when at least half of
// it stays on screen for a second on a visible page. Items go out in batches of 100 ten
// seconds after the first, or as the page hides. Never in the desktop application.
import { isAnalyticsOff } from '../analyticsGate.js';
import { REST_BASE } from '../config/buildSettings';
import { isDesktop } from '../desktop/desktopShell';

export const SEEN_MS = 1000;
export const SEND_AFTER_MS = 10_000;
export const BATCH = 100;

export interface Impression {
  game_id: string;
  surface: string;
}

/** "rail:" and the rail name in lower case, other characters as "_", at most 40 long. */
export function railSurface(rail: string): string {
  const name = rail.toLowerCase().replace(/[^a-z0-9_:.-]/g, '_');
  return `rail:${name}`.slice(0, 40);
}

export interface ImpressionDeps {
  send: (items: Impression[]) => void;
  setTimeout: (fn: () => void, ms: number) => unknown;
  clearTimeout: (id: unknown) => void;
}

/** The counting and sending, apart from the page: each game and rail once per path. */
export class ImpressionQueue {
  private readonly counted = new Set<string>();
  private queue: Impression[] = [];
  private timer: unknown = null;

  constructor(private readonly deps: ImpressionDeps) {}

  /** Records a seen card; false when it was already counted on this path. */
  seen(path: string, gameId: string, rail: string): boolean {
    const key = `${path}\n${rail}\n${gameId}`;
    if (!gameId || this.counted.has(key)) return false;
    this.counted.add(key);
    this.queue.push({ game_id: gameId, surface: railSurface(rail) });
    this.timer ??= this.deps.setTimeout(() => this.flush(), SEND_AFTER_MS);
    return true;
  }

  flush(): void {
    if (this.timer !== null) this.deps.clearTimeout(this.timer);
    this.timer = null;
    const items = this.queue;
    this.queue = [];
    for (let i = 0; i < items.length; i += BATCH) this.deps.send(items.slice(i, i + BATCH));
  }
}

const ENDPOINT = `${REST_BASE}/numbers/impressions/`;

function sendImpressions(items: Impression[]): void {
  const body = JSON.stringify({ items });
  try {
    if (navigator.sendBeacon?.(ENDPOINT, new Blob([body], { type: 'application/json' }))) return;
  } catch {
    // fall through to a plain request
  }
  void fetch(ENDPOINT, {
    method: 'POST',
    body,
    keepalive: true,
    credentials: 'omit',
    headers: { 'content-type': 'application/json' },
  }).catch(() => undefined);
}

/** The card's game and rail: its own attributes, or a `data-game-card` inside a rail. */
export function cardOf(element: Element): { game: string; rail: string } | null {
  const game = element.getAttribute('data-impression-game') ?? element.getAttribute('data-game-card');
  const rail = element.closest('[data-impression-rail]')?.getAttribute('data-impression-rail');
  return game && rail ? { game, rail } : null;
}

const CARD_SELECTOR = '[data-impression-game], [data-impression-rail] [data-game-card]';

/** Watches the page's cards; returns the stop function (nothing runs where it must not). */
export function startImpressions(win: Window = window): () => void {
  if (isDesktop() || isAnalyticsOff() || typeof IntersectionObserver === 'undefined') return () => undefined;
  const queue = new ImpressionQueue({
    send: sendImpressions,
    setTimeout: (fn, ms) => win.setTimeout(fn, ms),
    clearTimeout: (id) => win.clearTimeout(id as number),
  });
  const timers = new Map<Element, number>();
  const visible = new Set<Element>();
  const arm = (el: Element) => {
    if (timers.has(el) || win.document.visibilityState === 'hidden') return;
    timers.set(
      el,
      win.setTimeout(() => {
        timers.delete(el);
        const card = cardOf(el);
        if (card && visible.has(el)) queue.seen(win.location.pathname, card.game, card.rail);
      }, SEEN_MS),
    );
  };
  const disarm = (el: Element) => {
    const id = timers.get(el);
    if (id !== undefined) win.clearTimeout(id);
    timers.delete(el);
  };
  const observer = new IntersectionObserver(
    (entries) => {
      for (const e of entries) {
        if (e.isIntersecting && e.intersectionRatio >= 0.5) {
          visible.add(e.target);
          arm(e.target);
        } else {
          visible.delete(e.target);
          disarm(e.target);
        }
      }
    },
    { threshold: [0, 0.5] },
  );
  const watched = new WeakSet<Element>();
  const scan = () => {
    for (const el of Array.from(win.document.querySelectorAll(CARD_SELECTOR))) {
      if (watched.has(el)) continue;
      watched.add(el);
      observer.observe(el);
    }
  };
  const mutations = new MutationObserver(scan);
  mutations.observe(win.document.body, { childList: true, subtree: true });
  scan();
  const onVisibility = () => {
    if (win.document.visibilityState === 'hidden') {
      for (const el of [...timers.keys()]) disarm(el);
      queue.flush();
    } else {
      for (const el of visible) arm(el);
    }
  };
  win.document.addEventListener('visibilitychange', onVisibility);
  win.addEventListener('pagehide', queue.flush.bind(queue));
  return () => {
    observer.disconnect();
    mutations.disconnect();
    win.document.removeEventListener('visibilitychange', onVisibility);
    for (const el of [...timers.keys()]) disarm(el);
    queue.flush();
  };
}
