// A page that only bundles built for the browser tests carry: the code workspace of one
// game behind the workspace gate and the sync provider, until the studio's code mode
// hosts it. The conversation is a stand-in that records what the workspace sends.
import { useMemo, useState } from 'react';
import { CodeWorkspace, type WorkspaceConversation } from '../studio/workspace';
import { HarnessGame } from './HarnessGame';

declare global {
  interface Window {
    __KORVEL_WORKSPACE_CHAT__?: Array<{ kind: string; text: string }>;
  }
}

function useStandInConversation(): WorkspaceConversation {
  const [unbuilt, setUnbuilt] = useState(false);
  return useMemo(() => {
    const log = (window.__KORVEL_WORKSPACE_CHAT__ ??= []);
    return {
      appendPrompt: (text) => log.push({ kind: 'append', text }),
      sendMessage: (text, { source }) => log.push({ kind: `send:${source}`, text }),
      unbuiltCodeEdits: unbuilt,
      markCodeEditSaved: () => setUnbuilt(true),
      clearCodeEditDirty: () => setUnbuilt(false),
      isGenerating: false,
    };
  }, [unbuilt]);
}

export default function WorkspaceHarness() {
  const conversation = useStandInConversation();
  return <HarnessGame className="h-screen">{(gameId) => <CodeWorkspace gameId={gameId} conversation={conversation} />}</HarnessGame>;
}
