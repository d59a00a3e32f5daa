// Turn feedback: the reason chips per turn kind and rating, and the optimistic list
// edits with a rollback that never undoes a newer vote.

export type Rating = 'up' | 'down' | null;
export type TurnKind = 'generation' | 'continuation' | 'plan' | 'message';

export interface FeedbackEntry {
  session_id: string;
  rating: Rating;
  reason_codes: string[];
  comment: string;
  asked?: string | null;
}

export const REASONS: Record<TurnKind, { down: string[]; up: string[] }> = {
  generation: {
    down: ['doesnt_match_idea', 'looks_bad', 'gameplay_wrong', 'broken', 'too_little'],
    up: ['nailed_look', 'plays_great', 'followed_prompt', 'good_start'],
  },
  continuation: {
    down: ['didnt_do_it', 'partial', 'broke_things', 'didnt_fix', 'wrong_style', 'too_invasive'],
    up: ['did_exactly', 'clean_fix', 'better_than_expected'],
  },
  plan: { down: ['missing_things', 'wrong_direction', 'overcomplicated'], up: ['solid_plan', 'right_scope'] },
  message: { down: ['unhelpful', 'wrong', 'too_long'], up: ['helpful', 'clear'] },
};

export type VoteAction = 'vote' | 'flip' | 'retract';

/** Pressing a thumb: the new rating and what the press meant. */
export function pressThumb(current: Rating, pressed: 'up' | 'down'): { rating: Rating; action: VoteAction } {
  if (current === pressed) return { rating: null, action: 'retract' };
  return { rating: pressed, action: current ? 'flip' : 'vote' };
}

export function entryFor(list: readonly FeedbackEntry[], sessionId: string): FeedbackEntry {
  return list.find((e) => e.session_id === sessionId) ?? { session_id: sessionId, rating: null, reason_codes: [], comment: '' };
}

export function withEntry(list: readonly FeedbackEntry[], entry: FeedbackEntry): FeedbackEntry[] {
  const rest = list.filter((e) => e.session_id !== entry.session_id);
  return [...rest, entry];
}

const same = (a: FeedbackEntry, b: FeedbackEntry) =>
  a.rating === b.rating && a.comment === b.comment && a.reason_codes.join('\n') === b.reason_codes.join('\n');

/** Undo a failed change only while the held entry is still the one it wrote. */
export function rollback(list: readonly FeedbackEntry[], applied: FeedbackEntry, previous: FeedbackEntry): FeedbackEntry[] {
  const held = entryFor(list, applied.session_id);
  return same(held, applied) ? withEntry(list, previous) : [...list];
}
