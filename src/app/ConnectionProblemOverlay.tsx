// Shown while the API server cannot be reached: says why, retries on a widening
// schedule with a countdown, and offers a manual retry or signing out.
import { useEffect, useRef, useState } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { Button } from '../components/kit/Button';
import { Modal } from '../components/kit/overlay/Modal';
import { useFrameTexts } from '../lib/i18n/commonTexts';
import { RETRY_SCHEDULE_S } from '../lib/desktop/offlineGate';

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

  // The last problem stays on the panel while it closes.
  const shown = useRef(connectionProblem);
  if (connectionProblem) shown.current = connectionProblem;
  const kind = shown.current ?? 'unreachable';
  return (
    <Modal
      open={connectionProblem !== null}
      onClose={() => undefined}
      role="alertdialog"
      locked
      hideClose
      zIndex={1400}
      title={t(`serverStatus.${kind}.title`)}
      description={t(`serverStatus.${kind}.text`)}
      footer={
        <>
          <Button variant="ghost" onClick={() => void logout()}>
            {t('serverStatus.logOut')}
          </Button>
          <Button variant="primary" loading={busy} disabled={busy} onClick={() => void retry(true)}>
            {t(busy ? 'serverStatus.retrying' : 'serverStatus.retry')}
          </Button>
        </>
      }
    >
      <p className="text-sm text-fg-secondary">{busy ? t('serverStatus.retrying') : t('serverStatus.retryIn', { seconds: left })}</p>
    </Modal>
  );
}
