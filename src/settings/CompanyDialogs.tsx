// Removing a member (their games move to another active member) and leaving the
// company (never as its only owner).
import { useState, type ReactNode } from 'react';
import { toast } from 'sonner';
import { useAuth } from '../auth/AuthProvider';
import { Button, Field, Modal, Select } from '../components/kit';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { leaveCompany, removeMember, useRefreshCompany, type Organization } from './companyApi';
import { companyErrorText } from './companyErrors';
import { isOnlyOwner, memberName, transferCandidates, type Member } from './companyRoles';
import { SettingsSection } from './SettingsPageShell';
import type { CompanyT } from './texts';

export function RemoveMemberDialog(p: { t: CompanyT; org: Organization; member: Member; members: Member[]; onClose: () => void }) {
  const { t, org, member } = p;
  const refresh = useRefreshCompany();
  const candidates = transferCandidates(p.members, member.id);
  const [to, setTo] = useState<number | null>(org.my_membership_id ?? candidates[0]?.id ?? null);
  const name = memberName(member);
  const remove = async () => {
    await removeMember(member.id, to);
    toast.success(t('members.removed', { name }));
    await refresh();
    p.onClose();
  };
  return (
    <ConfirmDialog
      t={t}
      title={t('members.removeTitle', { name, org: org.name })}
      description={t('members.removeBody')}
      confirmLabel={t('members.removeConfirm')}
      onConfirm={remove}
      onClose={p.onClose}
    >
      {candidates.length > 0 && (
        <Field label={t('members.moveGames')}>
          <Select
            value={String(to ?? '')}
            onValueChange={(v) => setTo(Number(v))}
            options={candidates.map((m) => ({ value: String(m.id), label: memberName(m) }))}
          />
        </Field>
      )}
    </ConfirmDialog>
  );
}

export function LeaveCompany({ t, org, members }: { t: CompanyT; org: Organization; members: Member[] }) {
  const [open, setOpen] = useState(false);
  const onlyOwner = isOnlyOwner(members, org.my_membership_id);
  return (
    <SettingsSection>
      <div className="flex items-center justify-between gap-3 px-2 py-1">
        <div>
          <p className="text-sm font-medium">{t('leave.button', { org: org.name })}</p>
          <p className="text-xs text-fg-secondary">{onlyOwner ? t('leave.onlyOwner') : t('leave.hint')}</p>
        </div>
        <Button size="sm" variant="danger" disabled={onlyOwner} onClick={() => setOpen(true)}>
          {t('leave.confirm')}
        </Button>
      </div>
      {open && <LeaveDialog t={t} org={org} onClose={() => setOpen(false)} />}
    </SettingsSection>
  );
}

function LeaveDialog({ t, org, onClose }: { t: CompanyT; org: Organization; onClose: () => void }) {
  const refresh = useRefreshCompany();
  const { refreshUser } = useAuth();
  const navigate = useLocaleNavigate();
  const leave = async () => {
    await leaveCompany();
    toast.success(t('leave.done', { org: org.name }));
    await refreshUser();
    await refresh();
    navigate('/settings/account', { replace: true });
  };
  return (
    <ConfirmDialog
      t={t}
      title={t('leave.title', { org: org.name })}
      description={t('leave.hint')}
      confirmLabel={t('leave.confirm')}
      onConfirm={leave}
      onClose={onClose}
    />
  );
}

/**
 * A company action to confirm: its fields, if any, the error it failed with, and the
 * danger button. The dialog stays locked while the action runs; a failure shows its
 * text and frees the dialog, a success leaves closing (or leaving the page) to the action.
 */
function ConfirmDialog(p: {
  t: CompanyT;
  title: string;
  description: string;
  confirmLabel: string;
  onConfirm: () => Promise<void>;
  onClose: () => void;
  children?: ReactNode;
}) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const confirm = async () => {
    setBusy(true);
    try {
      await p.onConfirm();
    } catch (failure) {
      setError(companyErrorText(p.t, failure));
      setBusy(false);
    }
  };
  const actions = (
    <>
      {error && (
        <p role="alert" className="text-sm text-failed">
          {error}
        </p>
      )}
      <div className="flex justify-end">
        <Button variant="danger" loading={busy} onClick={() => void confirm()}>
          {p.confirmLabel}
        </Button>
      </div>
    </>
  );
  return (
    <Modal open role="alertdialog" locked={busy} onClose={() => !busy && p.onClose()} title={p.title} description={p.description}>
      {p.children === undefined ? (
        actions
      ) : (
        <div className="flex flex-col gap-4">
          {p.children}
          {actions}
        </div>
      )}
    </Modal>
  );
}
