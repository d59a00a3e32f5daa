// Confirms a rewind (or an edit-and-resend); it cannot be dismissed while its request runs.
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Modal } from '../../components/kit/overlay/Modal';

export interface PendingRewind {
  sessionId: string;
  prompt?: string;
}

export function RewindDialog({
  pending,
  onCancel,
  onConfirm,
}: {
  pending: PendingRewind | null;
  onCancel(): void;
  onConfirm(p: PendingRewind): Promise<boolean>;
}) {
  const { t } = useTranslation('studio');
  const [working, setWorking] = useState(false);
  const resend = pending?.prompt !== undefined;
  const confirm = async () => {
    if (!pending) return;
    setWorking(true);
    try {
      await onConfirm(pending);
    } finally {
      setWorking(false);
    }
  };
  return (
    <Modal
      open={pending !== null}
      onClose={() => !working && onCancel()}
      role="alertdialog"
      locked={working}
      hideClose={working}
      closeOnBackdrop={!working}
      size="sm"
      title={resend ? t('chat.rewind.confirmEditTitle') : t('chat.rewind.confirmTitle')}
      footer={
        <div className="flex justify-end gap-2">
          <button type="button" disabled={working} onClick={onCancel} className="rounded-md px-3 py-1.5 text-sm disabled:opacity-50">
            {t('chat.rewind.cancel')}
          </button>
          <button
            type="button"
            disabled={working}
            onClick={confirm}
            className="rounded-md bg-fg px-3 py-1.5 text-sm text-background disabled:opacity-50"
          >
            {resend ? t('chat.rewind.resend') : t('chat.rewind.confirm')}
          </button>
        </div>
      }
    >
      <p className="text-sm">{t('chat.rewind.confirmBody')}</p>
    </Modal>
  );
}
