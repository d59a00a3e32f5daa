// The studio's code mode: the code workspace bound to the studio's conversation, so its
// chat actions reach the prompt bar and a saved edit offers a rebuild.
import { useMemo } from 'react';
import { useStudioChat, useStudioGame, useStudioGeneration, useStudioUI } from '../../studio/StudioProvider';
import { CodeWorkspace, type WorkspaceConversation } from '../../studio/workspace';

export function StudioCodeWorkspace() {
  const { currentGame } = useStudioGame();
  const { appendPrompt, sendMessage } = useStudioChat();
  const { isGenerating } = useStudioGeneration();
  const { unbuiltCodeEdits, markCodeEditSaved, clearCodeEditDirty } = useStudioUI();
  const conversation = useMemo<WorkspaceConversation>(
    () => ({
      appendPrompt: (text) => appendPrompt.current?.(text),
      sendMessage: (text, { source }) => void sendMessage(text, { source }),
      unbuiltCodeEdits,
      markCodeEditSaved,
      clearCodeEditDirty,
      isGenerating,
    }),
    [appendPrompt, sendMessage, unbuiltCodeEdits, markCodeEditSaved, clearCodeEditDirty, isGenerating],
  );
  if (!currentGame) return null;
  return <CodeWorkspace gameId={currentGame.id} conversation={conversation} />;
}
