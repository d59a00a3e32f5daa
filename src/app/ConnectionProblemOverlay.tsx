// Shown while the API server cannot be reached: says why, retries on a widening
// schedule with a countdown, and offers a manual retry or signing out.
import { useEffect, useRef, useState } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { useFrameTexts } from './commonTexts';

export const RETRY_SCHEDULE_S = [5, 10, 20, 40, 60];
export const retryDelayS = (attempt: number) => RETRY_SCHEDULE_S[Math.min(attempt, RETRY_SCHEDULE_S.length - 1)];

export function ConnectionProblemOverlay() {
  const { connectionProblem, retryConnection, logout } = useAuth();
  const t = useFrameTexts();
  const [attempt, setAttempt] = useState(0);
  const [left, setLeft] = useState(retryDelayS(0));
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);

  const retry = async (reset: boolean) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    const next = reset ? 0 : attempt + 1;
    try {
      await retryConnection();
    } finally {
      busyRef.current = false;
      setBusy(false);
      setAttempt(next);
      setLeft(retryDelayS(next));
    }
  };

  useEffect(() => {
    if (!connectionProblem) {
      setAttempt(0);
      setLeft(retryDelayS(0));
      return;
    }
    const timer = setInterval(() => {
      setLeft((s) => (s > 1 ? s - 1 : 0));
    }, 1000);
    return () => clearInterval(timer);
  }, [connectionProblem]);

  useEffect(() => {
    if (connectionProblem && left === 0 && !busyRef.current) void retry(false);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [left, connectionProblem]);

  useEffect(() => {
    if (connectionProblem !== 'offline') return;
    const online = () => void retry(true);
    window.addEventListener('online', online);
    return () => window.removeEventListener('online', online);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [connectionProblem]);

  if (!connectionProblem) return null;
  const title = t(`serverStatus.${connectionProblem}.title`);
  const text = t(`serverStatus.${connectionProblem}.text`);
  return (
    <div className="fixed inset-0 z-[1400] flex items-center justify-center bg-scrim-60 p-4">
      <div role="alertdialog" aria-modal="true" aria-labelledby="connection-title" data-connection-overlay="" className="max-w-md rounded-2xl border border-border bg-background p-6 text-fg shadow-popover">
        <h2 id="connection-title" className="mb-2 text-lg font-semibold">
          {title}
        </h2>
        <p className="mb-3">{text}</p>
        <p className="mb-4 text-sm text-fg-secondary">{busy ? t('serverStatus.retrying') : t('serverStatus.retryIn', { seconds: left })}</p>
        <div className="flex gap-3">
          <button type="button" className="rounded-full bg-fg px-4 py-1.5 text-background hover:opacity-90 disabled:opacity-50" disabled={busy} onClick={() => void retry(true)}>
            {t(busy ? 'serverStatus.retrying' : 'serverStatus.retry')}
          </button>
          <button type="button" className="underline" onClick={() => void logout()}>
            {t('serverStatus.logOut')}
          </button>
        </div>
      </div>
    </div>
  );
}
