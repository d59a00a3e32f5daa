// Notices that float over the studio: the runtime-error banner, the crash notice and
// the archive-restore note.
import { useStudioGame, useStudioGeneration, useStudioUI } from '../StudioProvider';
import { useStudioText, type StudioText } from './texts';

function bannerTexts(tx: StudioText, kind: string, message: string): { title: string; text: string; action: 'fix' | 'reload' | null } {
  switch (kind) {
    case 'infra':
      return {
        title: tx('notice.infra', 'Game connection hiccup'),
        text: tx('notice.infraText', 'The game hit a network problem while loading. Reloading usually fixes it.'),
        action: 'reload',
      };
    case 'graphics':
      return {
        title: tx('notice.graphics', "The game's graphics need a reset"),
        text: tx('notice.graphicsText', "Your browser couldn't start the game's 3D graphics. Reload the game, or restart the browser."),
        action: 'reload',
      };
    case 'browser-compat':
      return {
        title: tx('notice.compat', "Your browser can't run this game"),
        text: tx('notice.compatText', 'This browser is missing features the game needs. Try the latest Chrome or Edge on a computer.'),
        action: null,
      };
    case 'oom':
      return {
        title: tx('notice.oom', 'The game ran out of browser memory'),
        text: tx('notice.oomText', 'Browsers cap how much memory web games can use. The Korvel desktop app removes this limit.'),
        action: null,
      };
    default:
      return { title: tx('notice.runtime', 'Runtime error detected'), text: message, action: 'fix' };
  }
}

export function RuntimeErrorBanner({ onReload }: { onReload: () => void }) {
  const tx = useStudioText();
  const { errorBanner, dismissErrorBanner, fixErrorBanner, showCrashModal } = useStudioUI();
  const { isGenerating } = useStudioGeneration();
  if (!errorBanner || showCrashModal || isGenerating) return null;
  const { title, text, action } = bannerTexts(tx, errorBanner.kind, errorBanner.message);
  return (
    <div
      role="alert"
      data-testid="runtime-error-banner"
      className="fixed bottom-4 left-1/2 z-40 flex w-[min(560px,92vw)] -translate-x-1/2 flex-col gap-1 rounded bg-red-950 p-3 text-sm text-white shadow"
    >
      <p className="font-semibold">{title}</p>
      <p className="whitespace-pre-wrap">{text}</p>
      <div className="flex gap-2">
        {action === 'fix' ? (
          <button type="button" className="rounded bg-white px-2 text-neutral-900" onClick={() => void fixErrorBanner()}>
            {tx('notice.fix', 'Fix it')}
          </button>
        ) : null}
        {action === 'reload' ? (
          <button
            type="button"
            className="rounded bg-white px-2 text-neutral-900"
            onClick={() => {
              dismissErrorBanner();
              onReload();
            }}
          >
            {tx('preview.reload', 'Reload game')}
          </button>
        ) : null}
        <button type="button" className="underline" onClick={dismissErrorBanner}>
          {tx('notice.dismiss', 'Dismiss')}
        </button>
      </div>
    </div>
  );
}

export function CrashNotice() {
  const tx = useStudioText();
  const { showCrashModal, setShowCrashModal, crashErrors, isFixing, handleFixCrash } = useStudioUI();
  if (!showCrashModal) return null;
  const first = crashErrors[0];
  const where = first?.filename ? ` (${first.filename}${first.line !== undefined ? `:${first.line}` : ''})` : '';
  return (
    <div
      role="dialog"
      aria-label={tx('notice.crashed', 'Game Crashed!')}
      data-testid="crash-notice"
      className="fixed inset-x-0 top-20 z-40 mx-auto flex w-[min(480px,92vw)] flex-col gap-2 rounded bg-neutral-900 p-4 text-white shadow"
    >
      <p className="font-semibold">{tx('notice.crashed', 'Game Crashed!')}</p>
      {first ? <p className="whitespace-pre-wrap text-sm">{`${first.message}${where}`}</p> : null}
      <div className="flex gap-2">
        <button type="button" className="rounded bg-white px-2 text-neutral-900" disabled={isFixing} onClick={() => void handleFixCrash()}>
          {isFixing ? tx('notice.fixing', 'Fixing...') : tx('notice.autoFix', 'Auto-Fix Game')}
        </button>
        <button type="button" className="underline" disabled={isFixing} onClick={() => setShowCrashModal(false)}>
          {tx('notice.dismiss', 'Dismiss')}
        </button>
      </div>
    </div>
  );
}

export function ArchiveRestoreNotice() {
  const tx = useStudioText();
  const { restoredFromColdTier, isGenerating } = useStudioGeneration();
  useStudioGame();
  if (!restoredFromColdTier || !isGenerating) return null;
  return (
    <div
      role="status"
      data-testid="archive-restore"
      className="fixed right-4 top-20 z-30 w-[min(360px,92vw)] rounded bg-neutral-900 p-3 text-sm text-white shadow"
    >
      <p className="font-semibold">{tx('notice.restoring', 'Restoring your game from archive')}</p>
      <p>{tx('notice.restoringText', "This game has been idle a while; we're unpacking it from cold storage. Usually 30–60 seconds.")}</p>
    </div>
  );
}
