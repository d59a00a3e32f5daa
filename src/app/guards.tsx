// Route guards: who may see a page, and where everyone else goes.
import { useEffect, type ReactNode } from 'react';
import { useLocation, useParams } from 'react-router-dom';
import { useAuth } from '../auth/AuthProvider';
import { AuthPromptModal } from '../auth/AuthPromptModal';
import { useAuthTexts } from '../auth/texts';
import { sessionStore, StorageKey } from '../lib/storage';
import { splitLanguagePath } from '../lib/i18n/paths';
import { LocalRedirect } from '../lib/i18n/localRedirect';
import { FullPageSpinner } from '../components/pageFrame';
import { companyGuardDecision } from '../settings/companyRoles';

export type GuardDecision = 'wait' | 'render' | 'login' | 'root';

/** What the signed-in guard does for a session state. */
export function signedInDecision(s: {
  loading: boolean;
  user: unknown;
  hasStoredKey: boolean;
  serverError: boolean;
  rootRedirect: boolean;
}): GuardDecision {
  if (s.user) return 'render';
  if (s.loading || (s.hasStoredKey && !s.serverError)) return 'wait';
  if (s.hasStoredKey && s.serverError) return 'wait';
  return s.rootRedirect ? 'root' : 'login';
}

function Quiet() {
  return <div className="min-h-[50vh]" aria-busy="true" />;
}

export function RequireSignedIn({ children, inShell = false }: { children: ReactNode; inShell?: boolean }) {
  const auth = useAuth();
  const location = useLocation();
  const rootRedirect = sessionStore.get(StorageKey.rootRedirect) === '1';
  const decision = signedInDecision({ ...auth, rootRedirect });
  useEffect(() => {
    if (decision !== 'wait') sessionStore.remove(StorageKey.rootRedirect);
  }, [decision]);
  if (decision === 'render') return <>{children}</>;
  if (decision === 'wait') return inShell ? <Quiet /> : <FullPageSpinner />;
  if (decision === 'root') return <LocalRedirect to="/" />;
  return <LocalRedirect to="/login" state={{ from: { pathname: splitLanguagePath(location.pathname).rest, search: location.search } }} />;
}

export function StudioGuard({ children }: { children: ReactNode }) {
  const auth = useAuth();
  const t = useAuthTexts({ suspense: false });
  const { gameId } = useParams();
  // After the server ended the session the studio stays mounted, keyed by the same
  // user, under the sign-in dialog: nothing typed is lost, and signing in again as the
  // same user keeps the page; another user remounts it.
  const ended = auth.sessionEndedFor !== null && !auth.user;
  const decision = ended ? 'render' : signedInDecision({ ...auth, rootRedirect: false });
  if (decision === 'render') {
    return (
      <>
        <div key={auth.user?.id ?? auth.sessionEndedFor ?? undefined}>{children}</div>
        {ended ? (
          <AuthPromptModal
            open
            initialMode="signin"
            layer={1300}
            returnHere
            notice={t('session.signedOutNotice')}
            onClose={() => void auth.dismissSessionEnded()}
          />
        ) : null}
      </>
    );
  }
  if (decision === 'wait') return <FullPageSpinner />;
  return <LocalRedirect to={gameId ? `/play/${encodeURIComponent(gameId)}` : '/login'} />;
}

export function CompanyGuard({ children, adminOnly = false }: { children: ReactNode; adminOnly?: boolean }) {
  const { user } = useAuth();
  const decision = companyGuardDecision(user?.organization, adminOnly);
  if (decision !== 'render') return <LocalRedirect to={decision} />;
  return <>{children}</>;
}
