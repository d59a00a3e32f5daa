// An earlier build, built on request and shown beside the live game without touching it.
import type { PreviewBuildState } from '../core/state';
import { GameFrame } from '../../player/GameFrame';
import { PLAYER_ALLOW, PREVIEW_SANDBOX } from '../../player/playUrl';
import { useStudioText } from '../layout/texts';

export function PreviewBuildView({ build, gameId, onClose }: { build: PreviewBuildState; gameId: number | null; onClose: () => void }) {
  const tx = useStudioText();
  const title =
    build.versionNumber !== null
      ? tx('preview.build.version', 'Previewing version {{version}}', { version: build.versionNumber })
      : tx('preview.build.earlier', 'Previewing earlier build');
  return (
    <div className="flex h-full min-h-0 flex-col bg-black text-neutral-200" data-testid="preview-build">
      <div className="flex h-10 items-center gap-2 border-b border-neutral-800 px-3 text-sm">
        <button type="button" className="underline" onClick={onClose}>
          {tx('preview.build.back', 'Back to latest')}
        </button>
        <span aria-hidden className="size-2 animate-pulse rounded-full bg-amber-400" />
        <span className="flex-1">{title}</span>
        <button type="button" aria-label={tx('preview.build.close', 'Close preview')} onClick={onClose}>
          ×
        </button>
      </div>
      <div className="relative min-h-0 flex-1">
        {build.status === 'ready' && build.playUrl ? (
          <GameFrame
            gameId={gameId}
            studio
            src={build.playUrl}
            title={tx('preview.build.frameTitle', 'Preview build')}
            sandbox={PREVIEW_SANDBOX}
            allow={PLAYER_ALLOW}
            className="absolute inset-0 size-full border-0"
          />
        ) : (
          <div className="flex h-full flex-col items-center justify-center gap-2 p-6 text-center">
            {build.status === 'building' ? (
              <>
                <p className="font-semibold">{tx('preview.build.building', 'Building a temporary playable preview…')}</p>
                <p className="text-sm text-neutral-400">
                  {tx(
                    'preview.build.buildingText',
                    'This usually takes a couple of minutes. Your live game stays untouched — close this anytime to return.',
                  )}
                </p>
              </>
            ) : build.status === 'error' ? (
              <>
                <p className="font-semibold">{tx('preview.build.failed', 'Preview build failed.')}</p>
                <p className="text-sm text-neutral-400">
                  {build.error || tx('preview.build.failedText', 'Something went wrong. Try again later.')}
                </p>
              </>
            ) : (
              <p>{tx('preview.build.idle', 'No preview active.')}</p>
            )}
          </div>
        )}
      </div>
    </div>
  );
}
