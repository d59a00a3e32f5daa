// What every transcript row may need from the column: the game, the agent's state and
// the row actions (rewind, plan approval, proposals, answers, feature picks).
import { createContext, useContext } from 'react';
import type { SendKeyPref } from './promptRules';

export interface RowActions {
  gameId: number | null;
  isGenerating: boolean;
  canRewind: boolean;
  planApproveSent: boolean;
  sendKey: SendKeyPref;
  /** Key of the newest agent answer, which always shows its action bar while idle. */
  newestAnswerKey: string | null;
  /** Key of the newest build result, the only one offering next ideas. */
  newestResultKey: string | null;
  firstRun: string | null;
  onRequestRewind(sessionId: string): void;
  onRequestEditResend(sessionId: string, prompt: string): void;
  onApprovePlan(): void;
  onPropose(text: string): void;
  onAnswerQuestion(answers: Record<string, string>): void;
  onSelectFeature(text: string): void;
  onRetryWithoutImages(): void;
  onOpenPlanView?: () => void;
}

export const RowActionsContext = createContext<RowActions | null>(null);

export function useRowActions(): RowActions {
  const value = useContext(RowActionsContext);
  if (!value) throw new Error('useRowActions must be used within the chat transcript');
  return value;
}
