// The game the test-only harness pages work on, read from their address
// (/_page/:gameId?name=…&engine=godot), behind the workspace gate and the sync provider,
// with the provider's state published on `window.__KORVEL_SYNC_HARNESS__` for the suites.
import { useEffect, type ReactNode } from 'react';
import { SyncProvider, useSync, type SyncContextValue } from '../lib/sync/SyncProvider';
import { useAutoLink, useGameLink, syncEnabledFor } from '../lib/workspace/useGameLink';
import { useWorkspaceRoot } from '../lib/workspace/useWorkspaceRoot';
import { WorkspaceGate } from '../components/WorkspaceSetup';

declare global {
  interface Window {
    __KORVEL_SYNC_HARNESS__?: SyncContextValue;
  }
}

function ExposeSync() {
  const sync = useSync();
  useEffect(() => {
    window.__KORVEL_SYNC_HARNESS__ = sync;
  }, [sync]);
  return null;
}

export function HarnessGame({ className, children }: { className: string; children: (gameId: number) => ReactNode }) {
  const params = new URLSearchParams(window.location.search);
  const gameId = Number(window.location.pathname.split('/').filter(Boolean).at(-1));
  const engineGameName = params.get('name') ?? `Game ${gameId}`;
  const engineKind = params.get('engine') === 'godot' ? 'godot' : 'web';
  const workspace = useWorkspaceRoot();
  const game = useGameLink({ gameId, engineGameName });
  useAutoLink(workspace, game, gameId, engineGameName);
  return (
    <main className={className}>
      <WorkspaceGate workspace={workspace} game={game} engineGameName={engineGameName}>
        <SyncProvider gameId={gameId} enabled={syncEnabledFor(workspace, game, true)} engineKind={engineKind}>
          <ExposeSync />
          {children(gameId)}
        </SyncProvider>
      </WorkspaceGate>
    </main>
  );
}
