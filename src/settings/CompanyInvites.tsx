// Administrators' invites: the pending and expired invitations (resend, revoke) and the
// invite dialog, whose address is checked against the company's e-mail domains.
import { useState, type FormEvent } from 'react';
import { toast } from 'sonner';
import { Button, Field, Input, Modal, Select } from '../components/kit';
import { formatShortDate } from '../lib/i18n/formats';
import { resendInvite, revokeInvite, sendInvite, useInvites, useRefreshCompany, type Invite, type Organization } from './companyApi';
import { companyErrorText } from './companyErrors';
import { SettingsSection } from './SettingsPageShell';
import type { CompanyT } from './texts';
import { inviteDomainProblem, inviteEmailProblem, normaliseEmail } from './validation';
import { roleLabel } from './roleLabel';

export function InvitesPanel({ t, org }: { t: CompanyT; org: Organization }) {
  const invites = useInvites(true);
  const [open, setOpen] = useState(false);
  const shown = (invites.data ?? []).filter((i) => i.status === 'pending' || i.status === 'expired');
  return (
    <SettingsSection title={t('invites.title')}>
      <div className="flex justify-end">
        <Button size="sm" onClick={() => setOpen(true)}>
          {t('invites.invite')}
        </Button>
      </div>
      {shown.length === 0 ? (
        <p className="px-2 text-sm text-fg-secondary">{t('invites.none')}</p>
      ) : (
        <ul data-testid="invite-list">
          {shown.map((i) => (
            <InviteRow key={i.id} t={t} invite={i} />
          ))}
        </ul>
      )}
      {open && <InviteDialog t={t} org={org} onClose={() => setOpen(false)} />}
    </SettingsSection>
  );
}

function InviteRow({ t, invite }: { t: CompanyT; invite: Invite }) {
  const refresh = useRefreshCompany();
  const act = async (run: () => Promise<unknown>, done: string) => {
    try {
      await run();
      toast.success(done);
    } catch (failure) {
      toast.error(companyErrorText(t, failure));
    }
    await refresh();
  };
  return (
    <li className="flex flex-wrap items-center gap-3 px-2 py-2 text-sm" data-invite={invite.email}>
      <span className="min-w-0 flex-1 font-medium">{invite.email}</span>
      <span>{roleLabel(t, invite.role)}</span>
      {invite.invited_by && <span className="text-fg-secondary">{t('invites.by', { name: invite.invited_by.username })}</span>}
      <span className="text-fg-secondary">
        {invite.status === 'expired' ? t('invites.expired') : t('invites.until', { date: formatShortDate(invite.expires_at) ?? '' })}
      </span>
      <Button size="sm" variant="ghost" onClick={() => void act(() => resendInvite(invite.id), t('invites.resent'))}>
        {t('invites.resend')}
      </Button>
      <Button size="sm" variant="ghost" onClick={() => void act(() => revokeInvite(invite.id), t('invites.revoked'))}>
        {t('invites.revoke')}
      </Button>
    </li>
  );
}

function InviteDialog({ t, org, onClose }: { t: CompanyT; org: Organization; onClose: () => void }) {
  const refresh = useRefreshCompany();
  const [email, setEmail] = useState('');
  const [role, setRole] = useState('member');
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const domains = org.email_domains.join(', ');
  const typing = inviteDomainProblem(email, org.email_domains);
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    const problem = inviteEmailProblem(email, org.email_domains);
    if (problem) return setError(t(problem, { domains }));
    setSending(true);
    setError(null);
    const address = normaliseEmail(email);
    try {
      await sendInvite(address, role);
      toast.success(t('invite.sent', { email: address }));
      await refresh();
      onClose();
    } catch (failure) {
      setError(companyErrorText(t, failure));
      setSending(false);
    }
  };
  const placeholder = org.email_domains.length ? `name@${org.email_domains[0]}` : 'name@company.com';
  return (
    <Modal
      open
      onClose={() => !sending && onClose()}
      locked={sending}
      title={t('invite.title', { org: org.name })}
      description={t('invite.body')}
    >
      <form className="flex flex-col gap-4" onSubmit={(e) => void submit(e)}>
        <Field
          label={t('invite.email')}
          description={org.email_domains.length ? t('invite.domainHint', { domains }) : undefined}
          error={error ?? (typing ? t(typing, { domains }) : undefined)}
        >
          <Input type="email" value={email} placeholder={placeholder} autoComplete="off" onChange={(e) => setEmail(e.target.value)} />
        </Field>
        <Field label={t('invite.role')}>
          <Select
            value={role}
            onValueChange={setRole}
            options={[
              { value: 'member', label: t('invite.roleMember') },
              { value: 'admin', label: t('invite.roleAdmin') },
              { value: 'viewer', label: t('invite.roleViewer') },
            ]}
          />
        </Field>
        <div className="flex justify-end">
          <Button type="submit" loading={sending}>
            {t('invite.send')}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
