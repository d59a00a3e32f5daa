// The desktop program's full-window offline screen: shown when the API server cannot
// be reached at start, retrying on a widening schedule until it answers once.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { Button, KorvelWordmark } from '../components/kit';
import { isDesktop } from '../lib/desktop/desktopShell';
import { gateDelayS, probeApi, withinProbeTime } from '../lib/desktop/offlineGate';
import { useFrameTexts } from '../lib/i18n/commonTexts';

export type OfflineKind = 'unreachable' | 'offline';

export interface OfflineScreenProps {
  kind: OfflineKind;
  retrying: boolean;
  secondsLeft: number | null;
  onRetry(): void;
}

export function DesktopOfflineScreen({ kind, retrying, secondsLeft, onRetry }: OfflineScreenProps) {
  const t = useFrameTexts();
  return (
    <div
      role="alertdialog"
      aria-modal="true"
      aria-labelledby="offline-gate-title"
      className="fixed inset-0 z-[1500] flex items-center justify-center bg-page p-6 text-center text-fg"
    >
      <div className="flex w-full max-w-sm flex-col items-center gap-4">
        <KorvelWordmark />
        <h1 id="offline-gate-title" className="text-xl font-semibold">
          {t(kind === 'offline' ? 'serverStatus.offline.title' : 'serverStatus.unreachable.title')}
        </h1>
        <p className="text-sm text-fg-secondary">{t(kind === 'offline' ? 'serverStatus.offline.text' : 'serverStatus.unreachable.text')}</p>
        <Button variant="primary" className="w-full" loading={retrying} onClick={onRetry}>
          {t(retrying ? 'serverStatus.retrying' : 'serverStatus.retry')}
        </Button>
        {!retrying && secondsLeft !== null && <p className="text-sm opacity-70">{t('serverStatus.retryIn', { seconds: secondsLeft })}</p>}
      </div>
    </div>
  );
}

type Phase = 'probing' | 'ok' | 'down';

export function DesktopOfflineGate({ probe = probeApi }: { probe?: () => Promise<boolean> }) {
  const { connectionProblem, session } = useAuth();
  const [phase, setPhase] = useState<Phase>('probing');
  const [kind, setKind] = useState<OfflineKind>('unreachable');
  const [retrying, setRetrying] = useState(false);
  const [left, setLeft] = useState<number | null>(null);
  const attempt = useRef(0);
  const running = useRef(false);
  const done = useRef(false);

  const run = useCallback(async () => {
    if (running.current || done.current) return;
    running.current = true;
    setRetrying(true);
    // The first attempt takes the answer of the session's user check when it sent one,
    // within the time a probe of its own would have had.
    const first = attempt.current === 0 ? session.reachedAtStart() : null;
    const ok = await (first ? withinProbeTime(first) : probe()).catch(() => false);
    running.current = false;
    setRetrying(false);
    if (ok) {
      done.current = true;
      setPhase('ok');
      setLeft(null);
      return;
    }
    attempt.current += 1;
    setKind(typeof navigator !== 'undefined' && navigator.onLine === false ? 'offline' : 'unreachable');
    setPhase('down');
    setLeft(gateDelayS(attempt.current));
  }, [probe, session]);

  useEffect(() => {
    if (isDesktop()) void run();
  }, [run]);

  // The countdown: one second at a time, then the next attempt.
  useEffect(() => {
    if (phase !== 'down' || retrying || left === null) return;
    if (left <= 0) {
      void run();
      return;
    }
    const timer = setTimeout(() => setLeft((s) => (s === null ? s : s - 1)), 1000);
    return () => clearTimeout(timer);
  }, [phase, retrying, left, run]);

  useEffect(() => {
    if (phase !== 'down') return;
    const online = () => void run();
    window.addEventListener('online', online);
    return () => window.removeEventListener('online', online);
  }, [phase, run]);

  if (!isDesktop() || phase !== 'down' || connectionProblem) return null;
  return (
    <DesktopOfflineScreen
      kind={kind}
      retrying={retrying}
      secondsLeft={left}
      onRetry={() => {
        attempt.current = 1; // a failure now waits the second step of the schedule
        void run();
      }}
    />
  );
}
