// The company invite page (/company-invite/:token) for any visitor: the token from the
// address is checked before it is used in any request; the page shows the invite's
// state, offers sign-in in place to a signed-out visitor, and joins the company.
import { useEffect, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { toast } from 'sonner';
import { useAuth } from '../auth/AuthProvider';
import { AuthPanel } from '../auth/AuthPanel';
import { Button } from '../components/kit';
import { PageTitle } from '../components/pageFrame';
import { statusOf } from '../lib/api/errors';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { acceptInvite, fetchInvite, useRefreshCompany } from './companyApi';
import { errorCodeOf } from './companyErrors';
import {
  acceptFailure,
  acceptTarget,
  inviteView,
  type AcceptFailure,
  type InviteLoad,
  type InviteRecord,
  type InviteView,
  type StatusView,
} from './inviteView';
import { forgetPendingInvite, rememberPendingInvite, validInviteToken } from './inviteToken';
import { roleLabel } from './roleLabel';
import { useCompanyTexts, type CompanyT } from './texts';

function useInviteLoad(token: string | null): InviteLoad {
  const q = useQuery({
    queryKey: ['company-invite', token],
    queryFn: () => fetchInvite(token!),
    enabled: token !== null,
    retry: false,
  });
  if (q.data) return { state: 'loaded', invite: q.data };
  if (q.isError) return { state: 'failed', status: statusOf(q.error), code: errorCodeOf(q.error) };
  return { state: 'loading' };
}

export function CompanyInvite({ rawToken }: { rawToken: string | undefined }) {
  const t = useCompanyTexts();
  const token = validInviteToken(rawToken);
  const { user, loading } = useAuth();
  const load = useInviteLoad(token);
  const view = inviteView({ tokenValid: token !== null, load, signedIn: user !== null, myOrgSlug: user?.organization?.slug });
  const invite = load.state === 'loaded' ? load.invite : null;
  const org = invite?.organization.name ?? '';
  const home = user ? '/home' : '/';
  // While the session is still being read, nobody counts as signed out.
  const shown: InviteView = loading && view.kind !== 'invalid' ? { kind: 'loading' } : view;
  let body;
  switch (shown.kind) {
    case 'loading':
      body = <p aria-busy="true">{t('join.loading')}</p>;
      break;
    case 'invalid':
      body = <Notice title={t('join.invalidTitle')} text={t('join.invalidBody')} action={[t('join.goHome'), '/home']} />;
      break;
    case 'loadFailed':
      body = <Notice title={t('join.failedTitle')} text={t('join.failedBody')} action={[t('join.goHome'), '/home']} />;
      break;
    case 'alreadyIn':
      body = (
        <Notice
          title={t('join.alreadyTitle', { org })}
          text={t('join.alreadyBody')}
          action={[t('join.openSettings'), '/settings/company']}
        />
      );
      break;
    case 'status':
      body = <StatusNotice t={t} status={shown.status} signedIn={user !== null} home={home} />;
      break;
    case 'signedOut':
      body = <SignedOut t={t} token={token!} invite={invite!} />;
      break;
    case 'join':
      body = <Join t={t} token={token!} invite={invite!} />;
      break;
  }
  return (
    <main className="mx-auto flex min-h-[70vh] w-full max-w-md flex-col justify-center gap-4 px-4 py-10">
      <PageTitle title={org ? t('join.title', { org }) : 'Korvel'} robots="noindex" />
      {body}
    </main>
  );
}

function Notice({ title, text, action }: { title: string; text: string; action: [string, string] }) {
  const navigate = useLocaleNavigate();
  return (
    <section className="flex flex-col gap-3 text-center" data-testid="invite-notice">
      <h1 className="text-2xl font-semibold">{title}</h1>
      <p className="text-fg-secondary">{text}</p>
      <div>
        <Button onClick={() => navigate(action[1])}>{action[0]}</Button>
      </div>
    </section>
  );
}

function StatusNotice({ t, status, signedIn, home }: { t: CompanyT; status: StatusView; signedIn: boolean; home: string }) {
  const texts = {
    expired: ['join.expiredTitle', 'join.expiredBody'],
    revoked: ['join.revokedTitle', 'join.revokedBody'],
    used: ['join.usedTitle', 'join.usedBody'],
  } as const;
  const [title, text] = texts[status];
  const action: [string, string] = signedIn ? [t('join.openSettings'), '/settings/company'] : [t('join.goHome'), home];
  return <Notice title={t(title)} text={t(text)} action={action} />;
}

function SignedOut({ t, token, invite }: { t: CompanyT; token: string; invite: InviteRecord }) {
  const navigate = useLocaleNavigate();
  const [mode, setMode] = useState<'signin' | 'signup'>('signin');
  // Kept across the sign-in road (and its e-mail verification), for 24 hours.
  useEffect(() => void rememberPendingInvite(token), [token]);
  return (
    <section className="flex flex-col gap-4">
      <h1 className="text-2xl font-semibold">{t('join.title', { org: invite.organization.name })}</h1>
      <p className="text-sm text-fg-secondary">{t('join.signInHint', { email: invite.email })}</p>
      <AuthPanel
        mode={mode}
        surface="auth-prompt-modal"
        returnHere
        onSwitchMode={() => setMode(mode === 'signin' ? 'signup' : 'signin')}
        onSignedUp={(pending) => pending && navigate('/check-email')}
      />
    </section>
  );
}

function Join({ t, token, invite }: { t: CompanyT; token: string; invite: InviteRecord }) {
  const { user, refreshUser, logout } = useAuth();
  const refresh = useRefreshCompany();
  const navigate = useLocaleNavigate();
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<AcceptFailure | null>(null);
  const org = invite.organization.name;
  const inviter = invite.invited_by?.name || invite.invited_by?.username || org;
  const join = async () => {
    setBusy(true);
    setFailure(null);
    try {
      const answer = await acceptInvite(token);
      forgetPendingInvite();
      await refreshUser();
      await refresh();
      toast.success(t('join.welcome', { org: answer.organization?.name ?? org }));
      navigate(acceptTarget(answer), { replace: true });
    } catch (error) {
      setFailure(acceptFailure(errorCodeOf(error)));
      setBusy(false);
    }
  };
  if (failure?.kind === 'status') return <StatusNotice t={t} status={failure.status} signedIn home="/home" />;
  const me = typeof user?.email === 'string' ? user.email : (user?.username ?? '');
  return (
    <section className="flex flex-col gap-3" data-testid="invite-join">
      <h1 className="text-2xl font-semibold">{t('join.title', { org })}</h1>
      <p>{t('join.invitedBy', { inviter, org })}</p>
      <p className="text-sm text-fg-secondary">{t('join.for', { email: invite.email, role: roleLabel(t, invite.role) })}</p>
      <p className="text-sm text-fg-secondary">
        {t('join.signedInAs', { email: me })}{' '}
        <button type="button" className="underline" onClick={() => void logout()}>
          {t('join.otherAccount')}
        </button>
      </p>
      <FailureText t={t} failure={failure} email={invite.email} me={me} org={org} onSignOut={() => void logout()} />
      <div>
        <Button loading={busy} onClick={() => void join()}>
          {busy ? t('join.joining') : t('join.join', { org })}
        </Button>
      </div>
    </section>
  );
}

function FailureText(p: { t: CompanyT; failure: AcceptFailure | null; email: string; me: string; org: string; onSignOut: () => void }) {
  const { t, failure } = p;
  const navigate = useLocaleNavigate();
  if (!failure) return null;
  if (failure.kind === 'mismatch')
    return (
      <div role="alert" className="flex flex-col gap-2 text-sm text-failed">
        <p>{t('join.mismatch', { email: p.email, me: p.me })}</p>
        <Button size="sm" variant="secondary" onClick={p.onSignOut}>
          {t('join.signInInvited')}
        </Button>
      </div>
    );
  if (failure.kind === 'otherCompany')
    return (
      <div role="alert" className="flex flex-col gap-2 text-sm text-failed">
        <p>{t('join.otherCompany', { org: p.org })}</p>
        <Button size="sm" variant="secondary" onClick={() => navigate('/settings/company')}>
          {t('join.myCompany')}
        </Button>
      </div>
    );
  return (
    <p role="alert" className="text-sm text-failed">
      {t('join.acceptFailed')}
    </p>
  );
}
