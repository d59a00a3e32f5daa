// Small rules of plans: their page, their progress, their review layout and art.
import { allowedUserLink } from '../components/kit/safeUrl';
import { PLAN_SECTIONS, REVIEW_LAYOUTS, type Plan, type PlanImage, type ReviewLayout } from './types';

export function planPath(plan: Pick<Plan, 'id' | 'status'>): string {
  return plan.status === 'chatting' ? `/plan/${plan.id}` : `/plan/${plan.id}/review`;
}

export function doneSections(plan: Pick<Plan, 'progress'>): number {
  return PLAN_SECTIONS.filter((s) => plan.progress?.[s] === 'done').length;
}

export const LAYOUT_ART: Record<ReviewLayout, string[]> = {
  sheet: ['sheet'],
  flow: ['key_art', 'strip_b', 'strip_a', 'scene'],
  cards: ['key_art', 'focus', 'strip_a', 'strip_b'],
};

export function reviewLayout(override: string | undefined, plan: Pick<Plan, 'review_layout'>): ReviewLayout {
  if (override && (REVIEW_LAYOUTS as readonly string[]).includes(override)) return override as ReviewLayout;
  if (plan.review_layout && (REVIEW_LAYOUTS as readonly string[]).includes(plan.review_layout)) return plan.review_layout as ReviewLayout;
  return 'sheet';
}

export function imageOf(plan: Pick<Plan, 'images'>, kind: string): PlanImage | null {
  return plan.images?.find((i) => i.kind === kind) ?? null;
}

/** A finished picture's address when it may be shown: https or this site's own path. */
export function artUrl(image: PlanImage | null | undefined): string | null {
  return image?.status === 'done' ? allowedUserLink(image.url) : null;
}

/** Art is still being painted: the plan is worth polling. */
export function artPending(plan: Pick<Plan, 'images'>): boolean {
  return (plan.images ?? []).some((i) => i.status === 'queued' || i.status === 'running');
}

export function planTitle(plan: Plan): string | null {
  return plan.brief?.idea?.title || plan.title || null;
}

export function planLogline(plan: Plan): string | null {
  return plan.brief?.idea?.logline || plan.summary || null;
}

export function planTags(plan: Plan): string[] {
  const tags = plan.brief?.idea?.tags;
  const list = tags && tags.length ? tags : [plan.brief?.idea?.genre, plan.brief?.gameplay?.perspective, plan.art_direction?.style];
  return list.filter((t): t is string => typeof t === 'string' && t !== '').slice(0, 3);
}

/** Navigation state the app's own "Start building" control sends with the review's start key. */
export const START_BUILD_STATE = { startBuild: true } as const;

/**
 * Whether the review starts building on arrival: its address asks for it and the user
 * asked for it inside the app (the state only the app's own control sends). A link from
 * outside (a desktop link, a pasted address) only opens the review: building is left
 * to its button, so no link starts an action without the user's say.
 */
export function startBuildAsked(search: string, state: unknown): boolean {
  if (new URLSearchParams(search).get('start') !== '1') return false;
  return typeof state === 'object' && state !== null && (state as { startBuild?: unknown }).startBuild === true;
}
