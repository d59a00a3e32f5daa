// Heartbeats: while the page is visible and a page is current, every 15 s say whether
// the person is active (recent input, or playing a game in an embedded frame) or
// only has the page open.
import type { Timers } from './pipeline';

export const HEARTBEAT_MS = 15000;
export const ACTIVE_INPUT_MS = 30000;
export const FRAME_FOCUS_MS = 10 * 60 * 1000;

export interface HeartbeatDeps {
  win: Window;
  /** The current page and its surface, or null between pages. */
  current: () => { page: string; surface: string } | null;
  capture: (type: string, props: Record<string, unknown>) => unknown;
  now?: () => number;
  timers?: Pick<Timers, 'setInterval' | 'clearInterval'>;
}

const INPUT_EVENTS = ['keydown', 'pointerdown', 'pointermove', 'wheel', 'touchstart'] as const;

export class Heartbeat {
  private lastInput = -Infinity;
  private frameFocusSince: number | null = null;
  private interval: unknown = null;
  private readonly removers: Array<() => void> = [];
  private readonly now: () => number;
  private readonly timers: Pick<Timers, 'setInterval' | 'clearInterval'>;

  constructor(private readonly deps: HeartbeatDeps) {
    this.now = deps.now ?? (() => Date.now());
    this.timers = deps.timers ?? {
      setInterval: (fn, ms) => setInterval(fn, ms),
      clearInterval: (h) => clearInterval(h as ReturnType<typeof setInterval>),
    };
  }

  start(): void {
    if (this.interval !== null) return;
    const { win } = this.deps;
    const input = () => {
      this.lastInput = this.now();
    };
    for (const type of INPUT_EVENTS) this.listen(win, type, input);
    // Focus moving into an embedded frame blurs this window with the frame as the active element.
    this.listen(win, 'blur', () => {
      this.frameFocusSince = win.document.activeElement?.tagName === 'IFRAME' ? this.now() : null;
    });
    this.listen(win, 'focus', () => {
      this.frameFocusSince = null;
    });
    this.interval = this.timers.setInterval(() => this.beat(), HEARTBEAT_MS);
  }

  stop(): void {
    for (const remove of this.removers.splice(0)) remove();
    if (this.interval !== null) this.timers.clearInterval(this.interval);
    this.interval = null;
  }

  private listen(target: EventTarget, type: string, fn: () => void) {
    target.addEventListener(type, fn, { capture: true, passive: true });
    this.removers.push(() => target.removeEventListener(type, fn, { capture: true }));
  }

  state(): 'active' | 'open' {
    const now = this.now();
    if (now - this.lastInput <= ACTIVE_INPUT_MS) return 'active';
    if (this.frameFocusSince !== null && now - this.frameFocusSince <= FRAME_FOCUS_MS) return 'active';
    return 'open';
  }

  beat(): void {
    const current = this.deps.current();
    if (!current || this.deps.win.document.visibilityState === 'hidden') return;
    const schema = current.surface === 'studio' ? 'studio.session.heartbeat@1' : 'web.session.heartbeat@1';
    this.deps.capture(schema, { state: this.state(), page: current.page });
  }
}
