// When and how the full-screen "plan is ready" moment plays: its variant and mode from
// the page's query, its timings, whether it opens, and the art the card deal flies in.
import { artUrl, imageOf } from './rules';
import type { Plan } from './types';

export const MOMENT_VARIANTS = ['warp', 'portal', 'deal', 'curtain', 'card'] as const;
export type MomentVariant = (typeof MOMENT_VARIANTS)[number];

export interface MomentOptions {
  variant: MomentVariant;
  auto: boolean;
}

/** The moment opens this long after the plan turned ready. */
export const MOMENT_DELAY_MS = 700;
/** In auto mode a bar runs this long before the moment starts by itself. */
export const MOMENT_AUTO_MS = 3000;
/** Between opening the review underneath and revealing it. */
export const MOMENT_SETTLE_MS = 90;

const TIMES: Record<Exclude<MomentVariant, 'card'>, { cover: number; reveal: number }> = {
  portal: { cover: 1150, reveal: 750 },
  warp: { cover: 1500, reveal: 650 },
  deal: { cover: 1300, reveal: 750 },
  curtain: { cover: 380, reveal: 950 },
};
const REDUCED = { cover: 180, reveal: 260 };

export function momentOptions(search: string): MomentOptions {
  const q = new URLSearchParams(search);
  const asked = q.get('moment');
  const variant = (MOMENT_VARIANTS as readonly string[]).includes(asked ?? '') ? (asked as MomentVariant) : 'warp';
  return { variant, auto: q.get('momentMode') === 'auto' };
}

export function momentTimes(variant: MomentVariant, reducedMotion: boolean): { cover: number; reveal: number } {
  if (reducedMotion) return REDUCED;
  return TIMES[variant === 'card' ? 'warp' : variant];
}

export interface MomentState {
  /** The plan was still chatting when this visit first loaded it. */
  wasChatting: boolean;
  status: string;
  hasGame: boolean;
  chatView: boolean;
  sending: boolean;
  variant: MomentVariant;
  studioOnly: boolean;
  shown: boolean;
}

export function momentDue(s: MomentState): boolean {
  return (
    s.wasChatting && s.status !== 'chatting' && !s.hasGame && s.chatView && !s.sending && s.variant !== 'card' && !s.studioOnly && !s.shown
  );
}

const DEAL_ORDER = ['key_art', 'focus', 'strip_a', 'scene', 'strip_b', 'sheet'];

/** Up to five finished pictures of the plan, in the order the deal lays them down. */
export function dealArt(plan: Pick<Plan, 'images'>): string[] {
  return DEAL_ORDER.map((kind) => artUrl(imageOf(plan, kind)))
    .filter((url): url is string => url !== null)
    .slice(0, 5);
}

/** Plans whose moment already played in this page's life. */
const shownPlans = new Set<number>();
export const momentShown = (planId: number) => shownPlans.has(planId);
export const markMomentShown = (planId: number) => void shownPlans.add(planId);
