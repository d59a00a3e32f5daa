// The navigation progress bar's timing: it shows only for a noticeable wait (200 ms),
// stays at least 400 ms once shown, and eases out over a long span so it never looks done.

export const SHOW_AFTER_MS = 200;
export const END_GRACE_MS = 100;
export const MIN_SHOWN_MS = 400;
const HOLD_MS = 150;
export const DONE_MS = 350;
export const SLOW_MS = 8000;
const SPAN_MS = 10_000;

/** A cubic Bézier easing (0,0)-(x1,y1)-(x2,y2)-(1,1) at time x, by 24 steps of bisection. */
export function bezier(x1: number, y1: number, x2: number, y2: number, x: number): number {
  const at = (a: number, b: number, t: number) => 3 * a * t * (1 - t) ** 2 + 3 * b * t * t * (1 - t) + t ** 3;
  let lo = 0;
  let hi = 1;
  let t = x;
  for (let i = 0; i < 24; i++) {
    t = (lo + hi) / 2;
    if (at(x1, x2, t) < x) lo = t;
    else hi = t;
  }
  return at(y1, y2, t);
}

/** The bar's horizontal scale after `ms` shown: 0.08 to 0.7 over the first 15 %, then to 0.9. */
export function progressScale(ms: number, reducedMotion = false): number {
  if (reducedMotion) return 1;
  const x = Math.min(1, Math.max(0, ms / SPAN_MS));
  if (x <= 0.15) return 0.08 + (0.7 - 0.08) * bezier(0.25, 0.6, 0.35, 1, x / 0.15);
  return 0.7 + (0.9 - 0.7) * bezier(0.2, 0.5, 0.4, 1, (x - 0.15) / 0.85);
}

export type ProgressState = 'idle' | 'waiting' | 'shown' | 'ending' | 'finishing';

export interface MachineEnv {
  now: () => number;
  setTimeout: (fn: () => void, ms: number) => unknown;
  clearTimeout: (id: unknown) => void;
  frame: (fn: () => void) => void;
  onState: (state: ProgressState) => void;
}

/** Drives the bar from "busy" and "not busy". */
export class ProgressMachine {
  state: ProgressState = 'idle';
  shownAt = 0;
  private timer: unknown = null;

  constructor(private readonly env: MachineEnv) {}

  private set(state: ProgressState) {
    this.state = state;
    this.env.onState(state);
  }

  private later(fn: () => void, ms: number) {
    if (this.timer !== null) this.env.clearTimeout(this.timer);
    this.timer = this.env.setTimeout(() => {
      this.timer = null;
      fn();
    }, ms);
  }

  private cancel() {
    if (this.timer !== null) this.env.clearTimeout(this.timer);
    this.timer = null;
  }

  busy(): void {
    switch (this.state) {
      case 'idle':
      case 'finishing':
        this.set('waiting');
        this.later(() => {
          this.shownAt = this.env.now();
          this.set('shown');
        }, SHOW_AFTER_MS);
        return;
      case 'ending':
        this.cancel();
        this.set('shown');
        return;
      default:
        this.cancel();
        if (this.state === 'waiting') this.later(() => ((this.shownAt = this.env.now()), this.set('shown')), SHOW_AFTER_MS);
    }
  }

  idle(): void {
    if (this.state === 'waiting') {
      this.later(() => this.set('idle'), END_GRACE_MS);
      return;
    }
    if (this.state !== 'shown') return;
    this.later(() => {
      const shownFor = this.env.now() - this.shownAt;
      this.later(() => this.end(), Math.max(0, MIN_SHOWN_MS - HOLD_MS - SHOW_AFTER_MS - shownFor));
    }, END_GRACE_MS);
  }

  /** "hold" at the current width, two frames later "done", idle 350 ms after. */
  private end(): void {
    this.set('ending');
    this.env.frame(() =>
      this.env.frame(() => {
        if (this.state !== 'ending') return;
        this.set('finishing');
        this.later(() => this.set('idle'), DONE_MS);
      }),
    );
  }
}
