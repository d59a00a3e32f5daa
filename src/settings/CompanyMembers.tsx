// The company's members page: the overview card (inline rename for administrators),
// the members with their roles, the invites, and leaving the company.
import { useState } from 'react';
import { toast } from 'sonner';
import { useAuth } from '../auth/AuthProvider';
import { Avatar, Button, Input, Select } from '../components/kit';
import { useMembers, useOrganization, useRefreshCompany, changeRole, renameCompany, type Organization } from './companyApi';
import { companyErrorText } from './companyErrors';
import { isCompanyAdmin, memberName, roleChoices, sortMembers, type Member } from './companyRoles';
import { InvitesPanel } from './CompanyInvites';
import { LeaveCompany, RemoveMemberDialog } from './CompanyDialogs';
import { SettingsPageShell, SettingsSection } from './SettingsPageShell';
import { useCompanyTexts, type CompanyT } from './texts';
import { roleLabel } from './roleLabel';
import { companyNameProblem, COMPANY_NAME_MAX } from './validation';

export function CompanyMembers() {
  const t = useCompanyTexts();
  const org = useOrganization();
  const members = useMembers();
  const { user } = useAuth();
  const name = org.data?.name ?? user?.organization?.name ?? '';
  return (
    <SettingsPageShell title={t('members.pageTitle', { org: name })} heading={t('members.heading')} width="lg">
      {org.data && <Overview t={t} org={org.data} />}
      {members.isError ? (
        <div className="flex items-center gap-3">
          <p className="text-sm">{t('members.loadFailed')}</p>
          <Button size="sm" variant="secondary" onClick={() => void members.refetch()}>
            {t('members.retry')}
          </Button>
        </div>
      ) : org.data && members.data ? (
        <>
          <MemberList t={t} org={org.data} members={members.data} />
          {isCompanyAdmin(org.data.my_role) && <InvitesPanel t={t} org={org.data} />}
          <LeaveCompany t={t} org={org.data} members={members.data} />
        </>
      ) : (
        <div className="min-h-[30vh]" aria-busy="true" />
      )}
    </SettingsPageShell>
  );
}

function Overview({ t, org }: { t: CompanyT; org: Organization }) {
  const admin = isCompanyAdmin(org.my_role);
  const refresh = useRefreshCompany();
  const { refreshUser } = useAuth();
  const [draft, setDraft] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const save = async () => {
    if (draft === null) return;
    const problem = companyNameProblem(draft);
    if (problem) return setError(t(problem));
    try {
      await renameCompany(draft.trim());
      setDraft(null);
      setError(null);
      toast.success(t('members.renamed'));
      await Promise.all([refresh(), refreshUser()]);
    } catch (failure) {
      setError(companyErrorText(t, failure));
    }
  };
  return (
    <section className="flex flex-col gap-1 rounded-12 border border-border p-4" data-testid="company-overview">
      {draft === null ? (
        <div className="flex items-center gap-3">
          <p className="text-lg font-semibold">{org.name}</p>
          {admin && (
            <Button size="sm" variant="ghost" onClick={() => setDraft(org.name)}>
              {t('members.rename')}
            </Button>
          )}
        </div>
      ) : (
        <form className="flex items-center gap-2" onSubmit={(e) => (e.preventDefault(), void save())}>
          <Input
            autoFocus
            value={draft}
            maxLength={COMPANY_NAME_MAX}
            aria-label={t('members.rename')}
            onChange={(e) => setDraft(e.target.value)}
            onKeyDown={(e) => e.key === 'Escape' && (setDraft(null), setError(null))}
          />
          <Button size="sm" type="submit">
            {t('members.rename')}
          </Button>
        </form>
      )}
      {error && (
        <p role="alert" className="text-sm text-failed">
          {error}
        </p>
      )}
      {org.email_domains.length > 0 && (
        <p className="text-sm text-fg-secondary">{t('members.domains', { domains: org.email_domains.join(', ') })}</p>
      )}
    </section>
  );
}

function MemberList({ t, org, members }: { t: CompanyT; org: Organization; members: Member[] }) {
  const [removing, setRemoving] = useState<Member | null>(null);
  return (
    <SettingsSection title={t('members.heading')}>
      <ul className="flex flex-col" data-testid="member-list">
        {sortMembers(members, org.my_membership_id).map((m) => (
          <MemberRow key={m.id} t={t} org={org} member={m} onRemove={() => setRemoving(m)} />
        ))}
      </ul>
      {removing && <RemoveMemberDialog t={t} org={org} member={removing} members={members} onClose={() => setRemoving(null)} />}
    </SettingsSection>
  );
}

function MemberRow({ t, org, member, onRemove }: { t: CompanyT; org: Organization; member: Member; onRemove: () => void }) {
  const self = member.id === org.my_membership_id;
  const choices = roleChoices(org.my_role, { role: member.role, self });
  const refresh = useRefreshCompany();
  const { refreshUser } = useAuth();
  const name = memberName(member);
  const change = async (role: string) => {
    try {
      await changeRole(member.id, role);
      toast.success(t('members.roleChanged', { name, role: roleLabel(t, role) }));
    } catch (failure) {
      toast.error(companyErrorText(t, failure));
    }
    await Promise.all([refresh(), self ? refreshUser() : null]);
  };
  return (
    <li className="flex items-center gap-3 px-2 py-2" data-member={member.user.username}>
      <Avatar username={member.user.username} user={{ profile_picture: member.user.profile_picture_url ?? null }} size="sm" />
      <div className="min-w-0 flex-1">
        <p className="text-sm font-medium">
          {name}
          {self && <span className="ms-2 text-xs text-fg-secondary">({t('members.you')})</span>}
        </p>
        <p className="text-xs text-fg-secondary">{member.user.email || `@${member.user.username}`}</p>
      </div>
      <span className="text-xs text-fg-secondary">{t('members.games', { count: member.games_count })}</span>
      {choices ? (
        <Select
          aria-label={t('members.roleFor', { name })}
          value={member.role}
          options={choices.map((r) => ({ value: r, label: roleLabel(t, r) }))}
          onValueChange={(r) => void change(r)}
        />
      ) : (
        <span className="w-24 text-sm">{roleLabel(t, member.role)}</span>
      )}
      {choices && (
        <Button size="sm" variant="ghost" onClick={onRemove} aria-label={`${t('members.remove')}: ${name}`}>
          {t('members.remove')}
        </Button>
      )}
    </li>
  );
}
