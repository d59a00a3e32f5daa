// A page that only bundles built for the browser tests carry: the sync provider, its
// buffers and workspace linking for one game, driven by the end-to-end suites through
// `window.__KORVEL_SYNC_HARNESS__` until the studio page mounts them for real.
import { useSync } from '../lib/sync/SyncProvider';
import { HarnessGame } from './HarnessGame';

function SyncState() {
  const sync = useSync();
  return (
    <dl
      data-testid="sync-state"
      data-phase={sync.phase}
      data-status={sync.status}
      data-files={sync.fileTree.length}
      data-ready={String(sync.localMirrorReady)}
    >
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
  return <HarnessGame className="p-6">{() => <SyncState />}</HarnessGame>;
}
