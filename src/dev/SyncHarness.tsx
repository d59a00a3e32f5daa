// A page that only bundles built for the browser tests carry: the sync provider, its
// buffers and workspace linking for one game, driven by the end-to-end suites through
// `window.__KORVEL_SYNC_HARNESS__` until the studio page mounts them for real.
import { useEffect } from 'react';
import { SyncProvider, useSync, type SyncContextValue } from '../lib/sync/SyncProvider';
import { useAutoLink, useGameLink, syncEnabledFor } from '../lib/workspace/useGameLink';
import { useWorkspaceRoot } from '../lib/workspace/useWorkspaceRoot';
import { WorkspaceGate } from '../lib/workspace/WorkspaceSetup';

declare global {
  interface Window {
    __KORVEL_SYNC_HARNESS__?: SyncContextValue;
  }
}

function Expose() {
  const sync = useSync();
  useEffect(() => {
    window.__KORVEL_SYNC_HARNESS__ = sync;
  }, [sync]);
  return (
    <dl data-testid="sync-state" data-phase={sync.phase} data-status={sync.status} data-files={sync.fileTree.length} data-ready={String(sync.localMirrorReady)}>
      <dt>phase</dt>
      <dd>{sync.phase}</dd>
      <dt>files</dt>
      <dd>{sync.fileTree.length}</dd>
      <dt>conflicts</dt>
      <dd data-testid="conflicts">{sync.pendingConflicts.map((c) => c.path).join(',')}</dd>
    </dl>
  );
}

export default function SyncHarness() {
  const params = new URLSearchParams(window.location.search);
  const gameId = Number(window.location.pathname.split('/').filter(Boolean).at(-1));
  const engineGameName = params.get('name') ?? `Game ${gameId}`;
  const engineKind = params.get('engine') === 'godot' ? 'godot' : 'web';
  const workspace = useWorkspaceRoot();
  const game = useGameLink({ gameId, engineGameName });
  useAutoLink(workspace, game, gameId, engineGameName);
  return (
    <main className="p-6">
      <WorkspaceGate workspace={workspace} game={game} engineGameName={engineGameName}>
        <SyncProvider gameId={gameId} enabled={syncEnabledFor(workspace, game, true)} engineKind={engineKind}>
          <Expose />
        </SyncProvider>
      </WorkspaceGate>
    </main>
  );
}
