// Turns a request typed over the game into an agent run and follows it: phase, live
// step, progress, queue place and the outcome once the run ends.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { ActivityEntry } from '../../agent/types';
import { useStudioChat, useStudioGame, useStudioGeneration } from '../../StudioProvider';
import { useStudioText } from '../../layout/texts';
import { actionLine, promptDetail, promptPhase, promptProgress, runOutcome, type PromptOutcome, type PromptPhase } from './promptRules';

export interface PromptController {
  phase: PromptPhase;
  detail: string | null;
  action: string;
  progress: number | null;
  queued: boolean;
  send(text: string): Promise<boolean>;
  dismiss(): void;
  retry(): void;
}

const SENT = new Set(['dispatched', 'queued', 'steered', 'held']);

export function useStudioPromptController(): PromptController {
  const tx = useStudioText();
  const { currentGame, gameLoadError, retryGameLoad } = useStudioGame();
  const { isGenerating, generationStatus } = useStudioGeneration();
  const { sendMessage, messages, messageQueue } = useStudioChat();
  const [sending, setSending] = useState(false);
  const [outcome, setOutcome] = useState<PromptOutcome>(null);
  const [queued, setQueued] = useState(false);

  // A run that starts clears the outcome; one that ends sets it.
  const wasGenerating = useRef(isGenerating);
  useEffect(() => {
    if (isGenerating && !wasGenerating.current) setOutcome(null);
    if (!isGenerating && wasGenerating.current) {
      setOutcome(runOutcome(generationStatus, messages));
      if (messageQueue.length === 0) setQueued(false);
    }
    wasGenerating.current = isGenerating;
  }, [isGenerating, generationStatus, messages, messageQueue.length]);

  const send = useCallback(
    async (raw: string) => {
      const text = raw.trim();
      if (!text) return false;
      if (!currentGame) {
        if (gameLoadError) retryGameLoad();
        return false;
      }
      setSending(true);
      setOutcome(null);
      try {
        const result = await sendMessage(text, { runMode: 'agent', planFirst: false, source: 'in-game-prompt' });
        if (result === 'queued') setQueued(true);
        if (result === 'failed') setOutcome('failed');
        return SENT.has(result);
      } catch {
        setOutcome('failed');
        return false;
      } finally {
        setSending(false);
      }
    },
    [currentGame, gameLoadError, retryGameLoad, sendMessage],
  );

  const phase = promptPhase({
    hasGame: currentGame !== null,
    loadFailed: gameLoadError !== null,
    sending,
    generating: isGenerating,
    outcome,
  });
  const newestRun = [...messages].reverse().find((m) => m.message_type === 'generation');
  const log = (Array.isArray(newestRun?.metadata?.activity_log) ? newestRun?.metadata?.activity_log : []) as ActivityEntry[];
  const helpers = Object.values(generationStatus?.subagents ?? {}).some((h) => (h as { status?: string }).status === 'running');
  const line = actionLine(log, helpers);
  const working = phase === 'working';
  return {
    phase,
    detail: working ? promptDetail(generationStatus) : null,
    action:
      'text' in line
        ? line.text
        : line.key === 'helpers'
          ? tx('prompt.waitingHelpers', 'Waiting on helpers…')
          : tx('prompt.thinking', 'Thinking…'),
    progress: working ? promptProgress(generationStatus?.progress_percent) : null,
    queued,
    send,
    dismiss: () => setOutcome(null),
    retry: retryGameLoad,
  };
}
