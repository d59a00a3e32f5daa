// When the build rating ask shows and what closes it.
import type { FeedbackEntry } from './feedback';

export const BUILD_ASK_EXPERIMENT = 'build_rating_ask';
export const BUILD_ASK_COMMENT_MAX = 500;

export interface AskInputs {
  variant: string;
  sessionId: string | null;
  running: boolean;
  /** The session's stored feedback, once the list has loaded. */
  entry: FeedbackEntry | null;
  /** Already shown for this game and session in this page. */
  shownBefore: boolean;
}

/** The ask opens only for a server-assigned "on", after a finished build nobody rated or was asked about. */
export function shouldAsk(a: AskInputs): boolean {
  if (a.variant !== 'on' || !a.sessionId || a.running || !a.entry || a.shownBefore) return false;
  return a.entry.rating === null && !a.entry.asked;
}

export type AskClose = 'new_run' | 'changed_elsewhere' | null;

/** An open ask closes when a run starts or the stored rating is no longer the one it wrote. */
export function askCloses(running: boolean, stored: FeedbackEntry['rating'], written: FeedbackEntry['rating']): AskClose {
  if (running) return 'new_run';
  if (stored !== written) return 'changed_elsewhere';
  return null;
}
