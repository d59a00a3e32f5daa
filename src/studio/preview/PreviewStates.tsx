// The preview's states around the frame: standby without a build, the loading cover,
// the failure view, the new-build offer and the earlier-build view.
import type { ReactNode } from 'react';
import { useStudioText } from '../layout/texts';

const isPlanLike = (runMode: string | null | undefined) => runMode === 'plan' || runMode === 'talk';

export function Standby({ isGenerating, runMode }: { isGenerating: boolean; runMode: string | null | undefined }) {
  const tx = useStudioText();
  const plan = isPlanLike(runMode);
  const [title, subtitle] = isGenerating
    ? plan
      ? [tx('preview.standby.drafting', 'Drafting your game plan'), tx('preview.standby.draftingSub', 'Planning how to build your game.')]
      : [
          tx('preview.standby.generating', 'Generating your first version'),
          tx('preview.standby.generatingSub', 'Your game is taking shape.'),
        ]
    : [
        tx('preview.standby.awaiting', 'Awaiting further instructions'),
        plan
          ? tx('preview.standby.awaitingPlanSub', 'Approve your game plan or send a message to give feedback.')
          : tx('preview.standby.awaitingSub', 'Send a message to pick it back up.'),
      ];
  return (
    <div data-testid="preview-standby" className="flex h-full flex-col items-center justify-center gap-2 p-6 text-center text-neutral-200">
      <span aria-hidden className={`size-3 rounded-full ${isGenerating ? 'animate-pulse bg-violet-400' : 'bg-neutral-500'}`} />
      <p className="text-lg font-semibold">{title}</p>
      <p className="text-sm text-neutral-400">{subtitle}</p>
      {isGenerating ? (
        <p className="text-xs text-neutral-400">
          {tx('preview.standby.closeAnytime', 'You can close this anytime –')}{' '}
          <em>{tx('preview.standby.emailed', "we'll notify you by email")}</em>{' '}
          {tx('preview.standby.whenReady', 'when action is needed or when your game is ready.')}
        </p>
      ) : null}
    </div>
  );
}

export function LoadingCover({ gameName, posterUrl }: { gameName?: string | null; posterUrl?: string | null }) {
  const tx = useStudioText();
  return (
    <div
      data-testid="preview-loading"
      className="absolute inset-0 flex flex-col items-center justify-center gap-2 bg-black text-neutral-200"
    >
      {posterUrl ? <img src={posterUrl} alt="" className="absolute inset-0 size-full object-cover opacity-30" /> : null}
      <span aria-hidden className="relative size-6 animate-spin rounded-full border-2 border-neutral-500 border-t-white" />
      <p className="relative text-sm">
        {gameName ? tx('preview.loadingName', 'Loading {{name}}', { name: gameName }) : tx('preview.loading', 'Loading game...')}
      </p>
    </div>
  );
}

export function FailureView({ onRetry }: { onRetry: () => void }) {
  const tx = useStudioText();
  return (
    <div
      role="alert"
      data-testid="preview-failed"
      className="flex h-full flex-col items-center justify-center gap-2 p-6 text-center text-neutral-200"
    >
      <p className="text-lg font-semibold">{tx('preview.failed', 'Failed to load game')}</p>
      <p className="text-sm text-neutral-400">
        {tx('preview.failedText', "The game preview couldn't be loaded. Try refreshing or check the chat for errors.")}
      </p>
      <button type="button" className="rounded border px-3 py-1" onClick={onRetry}>
        {tx('preview.tryAgain', 'Try Again')}
      </button>
    </div>
  );
}

export function Banner({ children, testId, busy = false }: { children: ReactNode; testId: string; busy?: boolean }) {
  return (
    <div
      role="status"
      data-testid={testId}
      className={`absolute inset-x-3 top-3 z-10 flex items-center gap-2 rounded bg-neutral-900/90 px-3 py-2 text-sm text-white shadow ${busy ? 'animate-pulse' : ''}`}
    >
      {children}
    </div>
  );
}

export function NewBuildBanner({ text, onApply, onDismiss }: { text: string; onApply: () => void; onDismiss: () => void }) {
  const tx = useStudioText();
  return (
    <Banner testId="new-build-banner">
      <span className="flex-1">{text}</span>
      <button type="button" className="rounded bg-white px-2 text-neutral-900" onClick={onApply}>
        {tx('preview.refresh', 'Refresh')}
      </button>
      <button type="button" aria-label={tx('preview.dismissNewBuild', 'Dismiss new build notice')} className="px-1" onClick={onDismiss}>
        ×
      </button>
    </Banner>
  );
}
