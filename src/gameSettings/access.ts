// Who can play: what a visibility choice sends, and the words for a failed pin.
import type { Visibility } from './api';

export type Choice = 'public' | 'private';

export const choiceOf = (visibility: Visibility): Choice => (visibility === 'published' ? 'public' : 'private');

/** The visibility a choice writes, or null when nothing changes. */
export function visibilityFor(choice: Choice, current: Visibility, hasBuild: boolean): Visibility | null {
  if (choice === 'private') return current === 'private' ? null : 'private';
  if (hasBuild) return current === 'published' ? null : 'published';
  return current === 'private' ? 'draft' : null;
}

export type PinFailure = 'limit' | 'unpublished' | 'server';

/** How a refused pin reads: the limit, the publish rule, else the server's own words. */
export function pinFailureOf(message: string | null): PinFailure {
  if (!message) return 'limit';
  if (/maximum/i.test(message)) return 'limit';
  if (/published/i.test(message)) return 'unpublished';
  return 'server';
}
