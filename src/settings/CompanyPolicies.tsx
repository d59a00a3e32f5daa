// The company's policies (administrators): publishing, outside collaborators and
// joining from links are switches saved one by one; data protection is information.
import { useState } from 'react';
import { toast } from 'sonner';
import { Button, Modal, SettingsRow, Toggle } from '../components/kit';
import { savePolicies, useOrganization, useRefreshCompany, type Organization, type Policies } from './companyApi';
import { companyErrorText } from './companyErrors';
import { SettingsPageShell, SettingsSection } from './SettingsPageShell';
import { useCompanyTexts, type CompanyT } from './texts';

export function CompanyPolicies() {
  const t = useCompanyTexts();
  const org = useOrganization();
  return (
    <SettingsPageShell title={t('policies.pageTitle')} heading={t('policies.heading')} subtitle={t('policies.subtitle')}>
      {org.data ? <PolicyList t={t} org={org.data} /> : <div className="min-h-[30vh]" aria-busy="true" />}
    </SettingsPageShell>
  );
}

function PolicyList({ t, org }: { t: CompanyT; org: Organization }) {
  const refresh = useRefreshCompany();
  const [confirming, setConfirming] = useState(false);
  const p = org.policies;
  const domains = org.email_domains.join(', ');
  const save = async (change: Partial<Policies>) => {
    try {
      await savePolicies(change);
      toast.success(t('policies.saved'));
    } catch (failure) {
      toast.error(companyErrorText(t, failure));
    }
    await refresh();
  };
  return (
    <>
      <SettingsSection>
        <SettingsRow
          title={t('policies.public')}
          description={p.allow_public_publishing ? t('policies.publicOn') : t('policies.publicOff', { org: org.name })}
          control={
            <Toggle
              checked={p.allow_public_publishing}
              label={t('policies.public')}
              onCheckedChange={(on) => (on ? setConfirming(true) : void save({ allow_public_publishing: false }))}
            />
          }
        />
        <SettingsRow
          title={t('policies.external')}
          description={
            p.allow_external_collaborators
              ? t('policies.externalOn')
              : domains
                ? t('policies.externalOff', { domains })
                : t('policies.externalOffAny')
          }
          control={
            <Toggle
              checked={p.allow_external_collaborators}
              label={t('policies.external')}
              onCheckedChange={(on) => void save({ allow_external_collaborators: on })}
            />
          }
        />
        <SettingsRow
          title={t('policies.linkJoin')}
          description={domains ? t('policies.linkJoinHint') : t('policies.linkJoinNeedsDomain')}
          control={
            <Toggle
              checked={p.link_join_enabled}
              disabled={!domains}
              label={t('policies.linkJoin')}
              onCheckedChange={(on) => void save({ link_join_enabled: on })}
            />
          }
        />
        <SettingsRow title={t('policies.data')} description={t('policies.dataBody')} />
      </SettingsSection>
      {confirming && (
        <Modal
          open
          role="alertdialog"
          onClose={() => setConfirming(false)}
          title={t('policies.publicConfirmTitle')}
          description={t('policies.publicConfirmBody')}
        >
          <div className="flex justify-end">
            <Button onClick={() => (setConfirming(false), void save({ allow_public_publishing: true }))}>
              {t('policies.publicConfirm')}
            </Button>
          </div>
        </Modal>
      )}
    </>
  );
}
