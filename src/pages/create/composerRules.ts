// The new-game box's pure rules: the action button by run mode, the typed placeholder's
// steps, the model tier a new game is sent with, and the handed attachments joined to a send.
import { tierInEffect, tierPicker, tierStorageKey, type TierEntry, type TierUser } from '../../studio/agent/runModes';
import type { HandedAttachments } from './exploreHandoff';
import type { ComposerMode } from './useComposerSubmit';

export type SubmitLabelKey = 'composer.submit.plan' | 'composer.submit.auto' | 'composer.submit.create';

export function submitLabelKey(mode: ComposerMode): SubmitLabelKey {
  if (mode === 'plan') return 'composer.submit.plan';
  if (mode === 'auto') return 'composer.submit.auto';
  return 'composer.submit.create';
}

/** An empty box offers the microphone where the send button would be. */
export const showsMicrophone = (text: string) => text.trim() === '';

export const TYPE_MS = 35;
export const HOLD_MS = 2000;
export const DELETE_MS = 25;

export interface TypingState {
  example: number;
  shown: number;
  phase: 'typing' | 'holding' | 'deleting';
}

export const TYPING_START: TypingState = { example: 0, shown: 0, phase: 'typing' };

/** How long a step of the typed placeholder stays before the next. */
export const delayOf = (s: TypingState) => (s.phase === 'holding' ? HOLD_MS : s.phase === 'deleting' ? DELETE_MS : TYPE_MS);

/** The next step: type letter by letter, hold the full text, delete, then the next example. */
export function nextTyping(s: TypingState, examples: readonly string[]): TypingState {
  const full = examples[s.example]?.length ?? 0;
  if (s.phase === 'typing') {
    const shown = Math.min(full, s.shown + 1);
    return { ...s, shown, phase: shown >= full ? 'holding' : 'typing' };
  }
  if (s.phase === 'holding') return { ...s, shown: Math.max(0, s.shown - 1), phase: 'deleting' };
  if (s.shown > 0) return { ...s, shown: s.shown - 1 };
  return { example: (s.example + 1) % Math.max(1, examples.length), shown: 0, phase: 'typing' };
}

export const typedText = (s: TypingState, prefix: string, examples: readonly string[]) =>
  prefix + (examples[s.example] ?? '').slice(0, s.shown);

// A new game has no engine yet; it starts as a web game, so the web catalogue applies.
const NEW_GAME_ENGINE = 'web';
export const DASHBOARD_TIER_KEY = tierStorageKey(null);

export interface DashboardTier {
  tiers: TierEntry[] | null;
  tier: string | null;
}

/**
 * The tier picker of the new-game box: a catalogue only when the user's picker arm shows
 * one; the tier is the hand-off's, else the remembered one, else the catalogue default.
 */
export function dashboardTier(
  user: TierUser | null | undefined,
  handedTier: string | null | undefined,
  remembered: string | null | undefined,
): DashboardTier {
  const picker = tierPicker(user, NEW_GAME_ENGINE);
  if (picker.picker !== 'catalog') return { tiers: null, tier: null };
  return { tiers: picker.tiers, tier: tierInEffect(picker, null, handedTier, remembered) };
}

export interface SentAttachments {
  styleRefs: string[];
  omniRef?: string;
  assetIds: number[];
}

/**
 * What a send carries: the handed references first, then the box's own; the box's own
 * character wins (a prompt takes one); asset ids once each.
 */
export function withHanded(own: SentAttachments, handed: HandedAttachments): SentAttachments {
  const omniRef = own.omniRef ?? handed.omniRef ?? undefined;
  return {
    styleRefs: [...new Set([...handed.styleRefs, ...own.styleRefs])],
    ...(omniRef ? { omniRef } : {}),
    assetIds: [...new Set([...handed.assetIds, ...own.assetIds])],
  };
}
