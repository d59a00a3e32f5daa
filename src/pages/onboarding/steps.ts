// The onboarding questionnaire: its steps, which of them a user sees, and where the
// user goes when it is finished.

export type Layout = 'grid' | 'chips';
export type Answers = Record<string, string>;
export type Variant = 'full' | 'short';

export interface OnboardingStep {
  kind: 'question' | 'username';
  id: string;
  layout: Layout;
  clip: string;
  options: { id: string; hasDescription: boolean }[];
  when?: (answers: Answers) => boolean;
}

const opts = (ids: string[], described = false) => ids.map((id) => ({ id, hasDescription: described }));
const EXPERIENCED = new Set(['tried_before', 'game_developer', 'vibe_coder', 'game_studio']);

export const STEPS: readonly OnboardingStep[] = [
  { kind: 'question', id: 'usage_intent', layout: 'grid', clip: 'below-the-ice', options: opts(['personal', 'business'], true) },
  {
    kind: 'question',
    id: 'acquisition_source',
    layout: 'chips',
    clip: 'cozy-bowls',
    options: opts(['tiktok', 'instagram', 'x', 'youtube', 'reddit', 'discord', 'ai_assistant', 'friend', 'google', 'news']),
  },
  { kind: 'question', id: 'make_or_sell', layout: 'grid', clip: 'bramblewick-farm', options: opts(['just_make', 'make_and_sell']) },
  {
    kind: 'question',
    id: 'persona',
    layout: 'grid',
    clip: 'ashen-sepulcher',
    options: opts(['beginner', 'tried_before', 'game_developer', 'vibe_coder', 'game_studio', 'content_creator']),
  },
  {
    kind: 'question',
    id: 'frustration',
    layout: 'grid',
    clip: 'paintline-gp',
    options: opts(['ai_cost', 'visual_assets', 'time_to_build', 'publishing', 'prompting', 'new_to_ai']),
    when: (a) => EXPERIENCED.has(a.persona ?? ''),
  },
  {
    kind: 'question',
    id: 'goal',
    layout: 'grid',
    clip: 'salt-duel',
    options: opts(['make_a_game', 'publish_stores', 'monetize', 'community', 'assets', 'exploring']),
  },
  { kind: 'username', id: 'username', layout: 'grid', clip: 'styxborn', options: [] },
];

const SHORT = new Set(['acquisition_source', 'username']);

/** The steps a user sees now: the variant's steps whose condition holds for the answers. */
export function stepsFor(variant: Variant, answers: Answers): OnboardingStep[] {
  return STEPS.filter((s) => (variant === 'full' || SHORT.has(s.id)) && (!s.when || s.when(answers)));
}

/** Where a returning user starts: the first step without an answer, else the username. */
export function startStep(variant: Variant, answers: Answers): string {
  return stepsFor(variant, answers).find((s) => s.kind === 'username' || !answers[s.id])?.id ?? 'username';
}

export function neighbour(variant: Variant, answers: Answers, current: string, direction: 1 | -1): string | null {
  const list = stepsFor(variant, answers);
  const i = list.findIndex((s) => s.id === current);
  if (i < 0) return null;
  return list[i + direction]?.id ?? null;
}

export const SPOTLIGHTS: Record<string, string> = {
  make_a_game: 'vision',
  publish_stores: 'publish',
  monetize: 'monetize',
  community: 'community',
  assets: 'assets',
};

export const TOP_LEVEL_ANSWERS = ['usage_intent', 'acquisition_source', 'persona', 'frustration', 'goal'] as const;

/** The answers held by the server's onboarding record. */
export function answersFromRecord(record: Record<string, unknown> | null | undefined): Answers {
  const out: Answers = {};
  if (!record) return out;
  for (const key of TOP_LEVEL_ANSWERS) if (typeof record[key] === 'string' && record[key]) out[key] = record[key] as string;
  const nested = record.answers as Record<string, unknown> | undefined;
  if (nested && typeof nested.make_or_sell === 'string' && nested.make_or_sell) out.make_or_sell = nested.make_or_sell;
  return out;
}

export interface FinishContext {
  planChatByDefault: boolean;
  planChatRailVariant: string;
  guidedFlowVariant: string;
  pendingPrompt: string | null;
  pendingStyleImage: string | null;
  pendingRunMode: string | null;
  welcomeMessage: string;
}

export type FinishTarget =
  | { to: '/onboarding/first-game'; state: { prompt: string | null } }
  | { to: '/create'; state: { welcomeMessage: string; prompt: string | null; styleImageSrc: string | null; runMode: string | null } };

export function finishTarget(c: FinishContext): FinishTarget {
  const guided = c.planChatByDefault ? c.planChatRailVariant === 'rail' : c.guidedFlowVariant === 'guided_flow';
  if (guided && !c.pendingStyleImage) return { to: '/onboarding/first-game', state: { prompt: c.pendingPrompt } };
  return {
    to: '/create',
    state: {
      welcomeMessage: c.welcomeMessage,
      prompt: c.pendingPrompt,
      styleImageSrc: c.pendingStyleImage,
      runMode: c.pendingRunMode ?? (c.planChatByDefault ? 'plan' : null),
    },
  };
}

/** The continue button of the username step. */
export function canFinish(s: {
  value: string;
  current: string;
  available: boolean | null;
  checking: boolean;
  terms: boolean;
  saving: boolean;
}): boolean {
  const available = s.value === s.current || s.available === true;
  return s.value.length >= 3 && available && !s.checking && s.terms && !s.saving;
}
