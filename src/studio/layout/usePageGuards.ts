// The studio's page guards: the shell must not reload the page for a new web build
// while an editor buffer holds unsaved work or while the agent run is under way.
import { useEffect } from 'react';
import { holdReloadBlocker } from '../../lib/chunkReload';
import { useOptionalSync } from '../../lib/sync/SyncProvider';
import { useStudioChat, useStudioGeneration } from '../StudioProvider';

export interface RunStateFlags {
  isGenerating: boolean;
  isRouting: boolean;
  isSendingNew: boolean;
  isSendingContinue: boolean;
}

/** The run state guard: generating, routing, or sending a new or continued prompt. */
export const runStateBusy = (s: RunStateFlags): boolean => s.isGenerating || s.isRouting || s.isSendingNew || s.isSendingContinue;

/** Holds one reload blocker while `held` is true. */
export function useReloadGuard(held: boolean): void {
  useEffect(() => (held ? holdReloadBlocker() : undefined), [held]);
}

export function useStudioPageGuards(): void {
  const sync = useOptionalSync();
  const chat = useStudioChat();
  const { isGenerating } = useStudioGeneration();
  useReloadGuard(sync?.anyDirty ?? false);
  useReloadGuard(
    runStateBusy({ isGenerating, isRouting: chat.isRouting, isSendingNew: chat.isSendingNew, isSendingContinue: chat.isSendingContinue }),
  );
}
