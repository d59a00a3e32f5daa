// The open game's folder link, shared by the page's file sync and the code slot's
// first-run card, so a root chosen there links the game at once.
import { createContext, useContext, type ReactNode } from 'react';
import { SyncProvider } from '../../lib/sync/SyncProvider';
import { syncEngineKind } from '../../lib/sync/types';
import { syncEnabledFor, useAutoLink, useGameLink, type GameLinkState } from '../../lib/workspace/useGameLink';
import { useWorkspaceRoot, type WorkspaceRoot } from '../../lib/workspace/useWorkspaceRoot';
import { WorkspaceGate } from '../../components/WorkspaceSetup';
import { useStudioGame } from '../StudioProvider';

interface StudioWorkspace {
  workspace: WorkspaceRoot;
  link: GameLinkState;
  engineGameName: string | null;
}

const WorkspaceContext = createContext<StudioWorkspace | null>(null);

/** File sync for the open game: on the desktop once the workspace is set and the game linked to its folder. */
export function GameSync({ children }: { children: ReactNode }) {
  const { currentGame } = useStudioGame();
  const gameId = currentGame?.id ?? null;
  const engineGameName = (currentGame?.engine_game_name as string | null | undefined) ?? null;
  const workspace = useWorkspaceRoot();
  const link = useGameLink({ gameId, engineGameName });
  useAutoLink(workspace, link, gameId, engineGameName);
  return (
    <WorkspaceContext.Provider value={{ workspace, link, engineGameName }}>
      <SyncProvider
        gameId={gameId}
        enabled={syncEnabledFor(workspace, link, gameId !== null)}
        engineKind={syncEngineKind(currentGame?.engine_kind)}
      >
        {children}
      </SyncProvider>
    </WorkspaceContext.Provider>
  );
}

/** Shows its children once the desktop mirror is ready; until then the first-run card or the linking state. */
export function StudioMirrorGate({ children }: { children: ReactNode }) {
  const value = useContext(WorkspaceContext);
  if (!value) return <>{children}</>;
  return (
    <WorkspaceGate workspace={value.workspace} game={value.link} engineGameName={value.engineGameName}>
      {children}
    </WorkspaceGate>
  );
}
