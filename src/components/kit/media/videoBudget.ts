// The page-wide video budget: how many clips may decode at once and which ones. Every
// clip asks for a slot; the budget grants the most wanted (hovered, then featured, then
// the rest by their place on the page) and rotates ambient clips so each gets its turn.

export type VideoPriority = 'ambient' | 'feature' | 'intent';
const RANK: Record<VideoPriority, number> = { ambient: 0, feature: 1, intent: 2 };

export interface VideoPlace {
  onScreen: boolean;
  /** Distance from the top of the page. */
  top: number;
}

export interface VideoGrant {
  granted: boolean;
  /** Index among the granted clips when the clip reports a place, else -1. */
  rank: number;
}

export interface VideoSlot {
  /** Gives the place back; the next clip in line may start. Safe to call twice. */
  release: () => void;
  grant: () => VideoGrant;
  setPriority: (priority: VideoPriority) => void;
}

export interface BudgetEnv {
  hidden: () => boolean;
  /** A coarse primary pointer or a window narrower than 768 px. */
  small: () => boolean;
  reducedMotion: () => boolean;
  setInterval: (fn: () => void, ms: number) => unknown;
  clearInterval: (id: unknown) => void;
}

export const ROTATE_MS = 8000;
const DESKTOP_CLIPS = 4;
const SMALL_CLIPS = 2;

interface SlotState {
  priority: VideoPriority;
  order: number;
  onChange: (grant: VideoGrant) => void;
  place?: () => VideoPlace;
  granted: boolean;
  rank: number;
}

export class VideoBudget {
  private readonly slots = new Set<SlotState>();
  private nextOrder = 0;
  private counter = 0;
  private timer: unknown = null;

  constructor(private readonly env: BudgetEnv) {}

  /** How many clips may play now. */
  allowed(): number {
    if (this.env.hidden()) return 0;
    return this.env.small() ? SMALL_CLIPS : DESKTOP_CLIPS;
  }

  register(priority: VideoPriority, onChange: (grant: VideoGrant) => void, place?: () => VideoPlace): VideoSlot {
    const slot: SlotState = { priority, order: this.nextOrder++, onChange, place, granted: false, rank: -1 };
    this.slots.add(slot);
    this.evaluate();
    return {
      release: () => {
        if (!this.slots.delete(slot)) return;
        slot.granted = false;
        slot.rank = -1;
        this.evaluate();
      },
      grant: () => ({ granted: slot.granted, rank: slot.rank }),
      setPriority: (next) => {
        if (slot.priority === next) return;
        slot.priority = next;
        this.evaluate();
      },
    };
  }

  /** The number of clips granted now (for tests and the gallery's readout). */
  grantedCount(): number {
    let n = 0;
    for (const slot of this.slots) if (slot.granted) n++;
    return n;
  }

  evaluate(): void {
    const budget = this.allowed();
    const placed = [...this.slots].map((slot) => {
      const where = slot.place?.() ?? { onScreen: true, top: -Infinity };
      const effective = slot.priority === 'feature' && !where.onScreen ? 'ambient' : slot.priority;
      return { slot, where, rank: RANK[effective], ambient: effective === 'ambient' };
    });
    placed.sort(
      (a, b) =>
        b.rank - a.rank || Number(b.where.onScreen) - Number(a.where.onScreen) || a.where.top - b.where.top || b.slot.order - a.slot.order,
    );
    const order = this.rotate(placed, budget);
    order.forEach(({ slot }, index) => {
      const granted = index < budget;
      const rank = granted && slot.place ? index : -1;
      if (granted === slot.granted && rank === slot.rank) return;
      slot.granted = granted;
      slot.rank = rank;
      slot.onChange({ granted, rank });
    });
  }

  /** Shifts the on-screen ambient clips by the rotation counter so each plays in turn. */
  private rotate<T extends { slot: SlotState; where: VideoPlace; ambient: boolean }>(placed: T[], budget: number): T[] {
    const featureOnScreen = placed.some((p) => p.slot.priority === 'feature' && p.where.onScreen);
    let positions = placed.flatMap((p, i) => (p.ambient && p.where.onScreen && p.slot.place ? [i] : []));
    if (!featureOnScreen) positions = positions.slice(1);
    const free = positions.length > 0 ? budget - positions[0] : 0;
    if (free <= 0 || positions.length <= free || this.env.reducedMotion()) {
      this.stopRotation();
      return placed;
    }
    this.startRotation();
    const shift = (this.counter * free) % positions.length;
    const moving = positions.map((i) => placed[i]);
    const result = [...placed];
    positions.forEach((at, k) => {
      result[at] = moving[(k + shift) % moving.length];
    });
    return result;
  }

  private startRotation(): void {
    if (this.timer !== null) return;
    this.timer = this.env.setInterval(() => {
      this.counter++;
      this.evaluate();
    }, ROTATE_MS);
  }

  private stopRotation(): void {
    if (this.timer !== null) this.env.clearInterval(this.timer);
    this.timer = null;
    this.counter = 0;
  }
}

function browserEnv(): BudgetEnv {
  const matches = (query: string) => typeof window.matchMedia === 'function' && window.matchMedia(query).matches;
  return {
    hidden: () => document.visibilityState === 'hidden',
    small: () => matches('(pointer: coarse)') || window.innerWidth < 768,
    reducedMotion: () => matches('(prefers-reduced-motion: reduce)'),
    setInterval: (fn, ms) => window.setInterval(fn, ms),
    clearInterval: (id) => window.clearInterval(id as number),
  };
}

let pageBudget: VideoBudget | null = null;

/** The one budget of the page, re-evaluated when the page hides or shows and on resize. */
export function videoBudget(): VideoBudget {
  if (pageBudget) return pageBudget;
  const budget = new VideoBudget(browserEnv());
  const evaluate = () => budget.evaluate();
  document.addEventListener('visibilitychange', evaluate);
  window.addEventListener('resize', evaluate);
  pageBudget = budget;
  return budget;
}
