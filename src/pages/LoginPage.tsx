import { useEffect } from 'react';
import { useLocation, useNavigate, useSearchParams } from 'react-router-dom';
import { LocalRedirect } from '../lib/i18n/localRedirect';
import { AuthPanel } from '../auth/AuthPanel';
import { useAuth } from '../auth/AuthProvider';
import { oauthErrorText } from '../auth/oauthErrors';
import { isInAppPath } from '../auth/returnPath';
import { useAuthTexts } from '../auth/texts';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { AuthShell } from '../auth/AuthShell';
import { FullPageSpinner, PageTitle } from '../components/pageFrame';

interface LoginState {
  from?: { pathname?: string; search?: string } | string;
  next?: string;
  message?: string;
}

export function targetAfterSignIn(state: unknown, fallback = '/home'): string {
  const s = (state ?? {}) as LoginState;
  const from = typeof s.from === 'string' ? s.from : s.from?.pathname ? s.from.pathname + (s.from.search ?? '') : undefined;
  if (isInAppPath(from)) return from;
  if (isInAppPath(s.next)) return s.next;
  return fallback;
}

export function AuthEntryPage({ mode }: { mode: 'signin' | 'signup' }) {
  const { isAuthenticated, loading } = useAuth();
  const location = useLocation();
  const [params] = useSearchParams();
  const navigate = useLocaleNavigate();
  const plainNavigate = useNavigate();
  const t = useAuthTexts();
  const referral = params.get('ref');
  const error = params.get('error');
  useEffect(() => {
    if (error === 'apple_cancelled') plainNavigate({ search: '' }, { replace: true });
  }, [error, plainNavigate]);
  if (loading) return <FullPageSpinner />;
  // A signed-in visitor goes home in the language of the address.
  if (isAuthenticated) return <LocalRedirect to="/home" />;
  const target = targetAfterSignIn(location.state);
  return (
    <main className="flex min-h-screen items-center justify-center p-4">
      <PageTitle title={t(mode === 'signin' ? 'title.login' : 'title.register')} />
      <AuthShell>
        <AuthPanel
          mode={mode}
          surface={mode === 'signin' ? 'login-page' : 'register-page'}
          referralCode={referral}
          notice={(location.state as LoginState | null)?.message ?? null}
          oauthError={error && error !== 'apple_cancelled' ? oauthErrorText(error, t) : null}
          onSwitchMode={() => navigate(mode === 'signin' ? '/register' : '/login')}
          onSignedIn={() => navigate(target, { replace: true })}
          onSignedUp={(pending) => navigate(pending ? '/check-email' : target, { replace: true })}
        />
      </AuthShell>
    </main>
  );
}

export default function LoginPage() {
  return <AuthEntryPage mode="signin" />;
}
