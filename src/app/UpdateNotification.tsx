// The updater's corner panel in the desktop program: silent for background checks
// until an update is ready; a check the user asked for shows every phase.
import { useEffect } from 'react';
import { AlertIcon, Button, CheckIcon, CloseIcon, IconButton, RetryIcon } from '../components/kit';
import { DURATION, EASE_ENTER } from '../components/kit/motion';
import { isDesktop } from '../lib/desktop/desktopShell';
import { useShellTexts, type ShellTextKey } from '../lib/desktop/shellTexts';
import { startAutoUpdater, updatePanelVisible, useAutoUpdater, type UpdaterState } from '../lib/desktop/updater';

const MB = 1048576;
const mb = (bytes: number) => Math.max(0, Math.round(bytes / MB));

function titleKey(s: UpdaterState): ShellTextKey | null {
  if (s.restarting) return 'updater.restartingTitle';
  switch (s.status) {
    case 'checking':
      return 'updater.checkingTitle';
    case 'available':
    case 'downloading':
      return 'updater.downloadingTitle';
    case 'up-to-date':
      return 'updater.upToDateTitle';
    case 'ready':
      return 'updater.readyTitle';
    case 'error':
      return 'updater.failedTitle';
    default:
      return null;
  }
}

function DownloadIcon({ className }: { className?: string }) {
  return (
    <svg
      viewBox="0 0 24 24"
      width="20"
      height="20"
      fill="none"
      stroke="currentColor"
      strokeWidth="2"
      strokeLinecap="round"
      className={className}
      aria-hidden="true"
    >
      <path d="M12 4v11M7 10l5 5 5-5M5 20h14" />
    </svg>
  );
}

function StatusIcon({ s }: { s: UpdaterState }) {
  if (s.status === 'error')
    return (
      <span className="rounded-full bg-[color-mix(in_srgb,var(--color-failed)_15%,transparent)] p-1.5 text-failed">
        <AlertIcon width={18} height={18} />
      </span>
    );
  if (s.status === 'up-to-date')
    return (
      <span className="rounded-full bg-emerald-500/15 p-1.5 text-emerald-500">
        <CheckIcon width={18} height={18} />
      </span>
    );
  if (s.status === 'ready')
    return (
      <span className="p-1.5">
        <RetryIcon width={18} height={18} />
      </span>
    );
  const busy = s.status === 'checking' || s.status === 'available' || s.status === 'downloading';
  return (
    <span className={busy ? 'animate-pulse p-1.5' : 'p-1.5'}>
      <DownloadIcon />
    </span>
  );
}

export function ProgressBar({
  progress,
  label,
}: {
  progress: UpdaterState['progress'];
  label: (done: number, total: number, pct: number) => string;
}) {
  const total = progress?.total ?? 0;
  if (!progress || total <= 0) {
    return (
      <div className="h-1.5 w-full overflow-hidden rounded-full bg-pill">
        <div data-testid="update-progress-unknown" className="h-full w-2/3 animate-pulse rounded-full bg-current" />
      </div>
    );
  }
  const pct = Math.min(100, (progress.downloaded / total) * 100);
  return (
    <div>
      <div className="h-1.5 w-full overflow-hidden rounded-full bg-pill">
        <div className="h-full rounded-full bg-current transition-[width] duration-300" style={{ width: `${pct}%` }} />
      </div>
      <p className="mt-1 text-xs opacity-70">{label(mb(progress.downloaded), mb(total), Math.round(pct))}</p>
    </div>
  );
}

export function UpdateNotification() {
  const u = useAutoUpdater();
  const t = useShellTexts();
  useEffect(() => {
    startAutoUpdater();
  }, []);
  if (!isDesktop()) return null;
  const visible = updatePanelVisible(u);
  const title = titleKey(u);
  const version = u.updateInfo?.version ?? '';
  const closable = !(u.status === 'checking' || u.restarting);
  return (
    <div
      role={u.status === 'error' ? 'alert' : 'status'}
      aria-live={u.status === 'error' ? 'assertive' : 'polite'}
      aria-hidden={!visible}
      data-testid="update-panel"
      className="fixed bottom-6 right-6 z-[1450] w-80 max-w-[calc(100vw-2rem)] rounded-lg border border-border bg-card p-4 text-fg shadow-lg"
      style={{
        opacity: visible ? 1 : 0,
        transform: visible ? 'none' : 'translateY(16px) scale(0.97)',
        visibility: visible ? 'visible' : 'hidden',
        transition: `opacity ${DURATION.swap}s cubic-bezier(${EASE_ENTER.join(',')}), transform ${DURATION.swap}s cubic-bezier(${EASE_ENTER.join(',')}), visibility ${DURATION.swap}s`,
      }}
    >
      {visible && title && (
        <div className="flex items-start gap-3">
          <StatusIcon s={u} />
          <div className="min-w-0 flex-1">
            <p className="font-semibold">{t(title)}</p>
            {!u.restarting && (u.status === 'available' || u.status === 'downloading') && (
              <div className="mt-1 flex flex-col gap-2 text-sm">
                <p>{t('updater.downloadingBackgroundBody', { version })}</p>
                <ProgressBar progress={u.progress} label={(done, total, pct) => t('updater.progressMb', { done, total, pct })} />
              </div>
            )}
            {!u.restarting && u.status === 'up-to-date' && <p className="mt-1 text-sm">{t('updater.upToDateBody')}</p>}
            {!u.restarting && u.status === 'error' && <p className="mt-1 text-sm text-failed">{u.error}</p>}
            {(u.status === 'ready' || u.restarting) && (
              <>
                {u.status === 'ready' && <p className="mt-1 text-sm">{t('updater.readyRestartBody', { version })}</p>}
                <div className="mt-3 flex gap-2">
                  <Button variant="primary" size="sm" loading={u.restarting} onClick={() => void u.restartToUpdate()}>
                    {t('updater.restartNow')}
                  </Button>
                  {!u.restarting && (
                    <Button size="sm" onClick={u.dismiss}>
                      {t('updater.later')}
                    </Button>
                  )}
                </div>
              </>
            )}
          </div>
          {closable && <IconButton label={t('updater.close')} icon={CloseIcon} size="xs" onClick={u.dismiss} />}
        </div>
      )}
    </div>
  );
}
