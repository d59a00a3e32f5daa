// A page that only bundles built for the browser tests carry: the code workspace of one
// game behind the workspace gate and the sync provider, until the studio's code mode
// hosts it. The conversation is a stand-in that records what the workspace sends.
import { useEffect, useMemo, useState } from 'react';
import { SyncProvider, useSync } from '../lib/sync/SyncProvider';
import { useAutoLink, useGameLink, syncEnabledFor } from '../lib/workspace/useGameLink';
import { useWorkspaceRoot } from '../lib/workspace/useWorkspaceRoot';
import { WorkspaceGate } from '../lib/workspace/WorkspaceSetup';
import { CodeWorkspace, type WorkspaceConversation } from '../studio/workspace';

declare global {
  interface Window {
    __KORVEL_WORKSPACE_CHAT__?: Array<{ kind: string; text: string }>;
  }
}

function ExposeSync() {
  const sync = useSync();
  useEffect(() => {
    window.__KORVEL_SYNC_HARNESS__ = sync;
  }, [sync]);
  return null;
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
  const params = new URLSearchParams(window.location.search);
  const gameId = Number(window.location.pathname.split('/').filter(Boolean).at(-1));
  const engineGameName = params.get('name') ?? `Game ${gameId}`;
  const engineKind = params.get('engine') === 'godot' ? 'godot' : 'web';
  const workspace = useWorkspaceRoot();
  const game = useGameLink({ gameId, engineGameName });
  const conversation = useStandInConversation();
  useAutoLink(workspace, game, gameId, engineGameName);
  return (
    <main className="h-screen">
      <WorkspaceGate workspace={workspace} game={game} engineGameName={engineGameName}>
        <SyncProvider gameId={gameId} enabled={syncEnabledFor(workspace, game, true)} engineKind={engineKind}>
          <ExposeSync />
          <CodeWorkspace gameId={gameId} conversation={conversation} />
        </SyncProvider>
      </WorkspaceGate>
    </main>
  );
}
