// The first-run card that asks where the workspace folder lives, and the gate that keeps
// the code workspace (and the sync provider) off until the game's mirror folder exists.
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Button, Spinner, Surface, Text } from './kit';
import type { GameLinkState } from '../lib/workspace/useGameLink';
import { isStaleLink } from '../lib/workspace/useGameLink';
import type { WorkspaceRoot } from '../lib/workspace/useWorkspaceRoot';

export function WorkspaceSetupCard({ workspace, onDone }: { workspace: WorkspaceRoot; onDone: () => void }) {
  const { t } = useTranslation('studio');
  const finish = (path: string | null) => {
    if (path) onDone();
  };
  // Centred while it fits, scrolled (never cut at the top) when the pane is shorter.
  return (
    <div className="h-full overflow-y-auto p-4" data-testid="workspace-setup">
      <div className="flex min-h-full items-center justify-center">
        <Surface className="flex w-full max-w-lg flex-col gap-3" sem="studio.workspace.setup">
          <Text as="h2" variant="sectionTitle">
            {t('workspace.setup.heading', 'Set up your Korvel workspace folder')}
          </Text>
          <Text>
            {t(
              'workspace.setup.body',
              "We'll mirror every game you build to a folder on your computer so you can edit code in the editor and run native builds for the smoothest performance.",
            )}
          </Text>
          <Text variant="small" tone="secondary">
            {t(
              'workspace.setup.detail',
              "Each game becomes its own subfolder. The cloud copy stays the source of truth — your edits flow back up automatically, and the AI's edits flow down. You can change this later in Settings.",
            )}
          </Text>
          <div className="flex flex-wrap gap-2">
            <Button
              variant="primary"
              disabled={workspace.setting}
              onClick={() => void workspace.setToDefault().then(finish)}
              data-testid="workspace-default"
            >
              {workspace.setting
                ? t('workspace.setup.settingUp', 'Setting up…')
                : t('workspace.setup.useDefault', 'Use ~/Documents/Korvel Games (recommended)')}
            </Button>
            <Button
              variant="secondary"
              disabled={workspace.setting}
              onClick={() => void workspace.setViaPicker().then(finish)}
              data-testid="workspace-pick"
            >
              {t('workspace.setup.pick', 'Pick a different folder…')}
            </Button>
          </div>
          {workspace.error ? (
            <Text tone="danger" role="alert">
              {workspace.error}
            </Text>
          ) : null}
        </Surface>
      </div>
    </div>
  );
}

function Waiting({ text, error }: { text: string; error?: string | null }) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-2" role="status">
      <Spinner />
      <Text>{text}</Text>
      {error ? <Text tone="danger">{`— ${error}`}</Text> : null}
    </div>
  );
}

export function WorkspaceGate({
  workspace,
  game,
  engineGameName,
  children,
}: {
  workspace: WorkspaceRoot;
  game: GameLinkState;
  engineGameName: string | null;
  children: ReactNode;
}) {
  const { t } = useTranslation('studio');
  if (!workspace.isDesktop) return <>{children}</>;
  if (workspace.loading || game.loading) return <Waiting text={t('workspace.settingUpMirror', 'Setting up local mirror…')} />;
  if (!workspace.root) return <WorkspaceSetupCard workspace={workspace} onDone={() => void workspace.refresh()} />;
  if (!game.linked) {
    const stale = isStaleLink(game.record, engineGameName);
    const text = game.linking
      ? stale
        ? t('workspace.updatingRenamed', 'Updating mirror folder for renamed game…')
        : t('workspace.creatingFolder', 'Creating mirror folder…')
      : t('workspace.preparing', 'Preparing local mirror…');
    return <Waiting text={text} error={game.error} />;
  }
  return <>{children}</>;
}
