// The preview box of the studio: the manage pane when open, else the chosen preview
// tab. The game preview stays mounted (hidden and inert) under every other tab, so a
// running game keeps its state.
import type { ReactNode } from 'react';
import { useStudioUI } from '../StudioProvider';
import { useStudioLayout } from '../layout/layoutState';
import { useStudioText } from '../layout/texts';
import { isDesktop } from '../../lib/desktop/desktopShell';
import { PlanView } from './PlanView';
import { PreviewBuildView } from './PreviewBuildView';
import { StudioGamePreview } from './StudioGamePreview';

function Placeholder({ title, text, testId }: { title: string; text?: string; testId: string }) {
  return (
    <div
      className="flex h-full flex-col items-center justify-center gap-2 bg-neutral-950 p-6 text-center text-neutral-200"
      data-testid={testId}
    >
      <p className="text-lg font-semibold">{title}</p>
      {text ? <p className="max-w-md text-sm text-neutral-400">{text}</p> : null}
    </div>
  );
}

function WorldPlaceholder() {
  const tx = useStudioText();
  return isDesktop() ? (
    <Placeholder
      testId="world-placeholder"
      title={tx('layout.world.desktopTitle', "World Editor isn't available in this version")}
      text={tx(
        'layout.world.desktopText',
        "The World Editor needed the native Godot player, which this version of the Korvel app no longer includes. Your game's files still sync to your local folder.",
      )}
    />
  ) : (
    <Placeholder
      testId="world-placeholder"
      title={tx('layout.world.browserTitle', 'World Editor is a desktop feature')}
      text={tx(
        'layout.world.browserText',
        'The World Editor needs the embedded Godot runtime that ships with the Korvel desktop app. Open this game on your computer to use it.',
      )}
    />
  );
}

export function StudioPreviewBox({
  phone,
  manageOpen,
  pane,
  onReload,
  media,
  canvas,
}: {
  phone: boolean;
  manageOpen: boolean;
  pane: ReactNode;
  onReload: () => void;
  media?: ReactNode;
  canvas?: ReactNode;
}) {
  const tx = useStudioText();
  const { previewTab, setPreviewTab } = useStudioLayout();
  const { previewBuild, closePreviewBuild } = useStudioUI();
  const covered = manageOpen || previewTab !== 'game';
  const close = () => {
    closePreviewBuild();
    setPreviewTab('game');
  };
  let cover: ReactNode = null;
  if (manageOpen && pane) cover = pane;
  else if (previewTab === 'preview-build') cover = <PreviewBuildView build={previewBuild} gameId={null} onClose={close} />;
  else if (previewTab === 'media') cover = media ?? <Placeholder testId="media-placeholder" title={tx('layout.media', 'Media kit')} />;
  else if (previewTab === 'canvas') cover = canvas ?? <Placeholder testId="canvas-placeholder" title={tx('layout.canvas', 'Canvas')} />;
  else if (previewTab === 'world' && !phone) cover = <WorldPlaceholder />;
  else if (previewTab === 'plan') cover = <PlanView />;
  else if (previewTab === 'details')
    cover = <Placeholder testId="details-placeholder" title={tx('layout.details', 'Generation details')} />;
  return (
    // Clipped: the game chat drawer slides in from beyond the right edge and must not widen the page meanwhile.
    <div className="relative h-full min-h-0 overflow-hidden">
      <div
        className={`absolute inset-0 ${covered && cover ? 'invisible' : ''}`}
        aria-hidden={covered && cover ? true : undefined}
        inert={covered && cover ? true : undefined}
        data-testid="game-preview-slot"
      >
        <StudioGamePreview phone={phone} manageOpen={manageOpen} onReload={onReload} />
      </div>
      {cover ? <div className="absolute inset-0">{cover}</div> : null}
    </div>
  );
}
