import { useEffect, useRef, useState } from 'react';
import { useParams } from 'react-router-dom';
import { companyInvitePath, companySharePath, sendStoredAttribution, takePendingCompanyToken } from '../auth/afterSignIn';
import { useAuth } from '../auth/AuthProvider';
import { takeReturnPath } from '../auth/returnPath';
import { useAuthTexts } from '../auth/texts';
import { api, apiPath } from '../lib/api';
import { bodyOf } from '../lib/api/errors';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { sessionStore, StorageKey } from '../lib/storage';
import { prefetchRoute } from '../lib/routePrefetch';
import { AuthPageFrame, LocalLink } from '../components/pageFrame';
import { signupCompleted, signupEmailVerified } from '../lib/telemetry/signupSteps';

type State = { kind: 'working' } | { kind: 'done' } | { kind: 'failed'; text: string | null } | { kind: 'partial' };

/** Where a freshly verified account goes next. */
export function nextAfterVerification(): string {
  const invite = takePendingCompanyToken('invite');
  if (invite) return companyInvitePath(invite);
  const share = takePendingCompanyToken('share');
  if (share) return companySharePath(share);
  return takeReturnPath() ?? '/onboarding';
}

export default function VerifyEmailPage() {
  const { key } = useParams();
  const { session } = useAuth();
  const navigate = useLocaleNavigate();
  const t = useAuthTexts();
  const [state, setState] = useState<State>({ kind: 'working' });
  const ran = useRef(false);

  useEffect(() => {
    if (ran.current || !key) return;
    ran.current = true;
    api
      .post<{ key?: string }>(apiPath`/auth/registration/verify-email/`, { key })
      .then(async (answer) => {
        if (!answer?.key) {
          console.warn('[VerifyEmail] No token in response, verification may have partially failed');
          setState({ kind: 'partial' });
          return;
        }
        await session.signInWithKey(answer.key);
        await sendStoredAttribution(api);
        await session.refreshUser();
        const pending = sessionStore.getJson<{ method?: string; source?: string }>(StorageKey.pendingSignup);
        signupEmailVerified({ method: pending?.method ?? 'email', surface: pending?.source });
        signupCompleted({ method: pending?.method ?? 'email', surface: pending?.source, conversion: true });
        sessionStore.remove(StorageKey.pendingSignup);
        setState({ kind: 'done' });
        const next = nextAfterVerification();
        // The next page loads while the notice shows.
        prefetchRoute(next);
        setTimeout(() => navigate(next, { replace: true }), 1500);
      })
      .catch((error) => {
        const detail = bodyOf(error).detail;
        setState({ kind: 'failed', text: typeof detail === 'string' && detail ? detail : null });
      });
  }, [key, session, navigate]);

  if (!key) {
    return (
      <AuthPageFrame title={t('title.verifyEmail')}>
        <p role="alert">{t('verify.invalidLink')}</p>
      </AuthPageFrame>
    );
  }
  return (
    <AuthPageFrame title={t('title.verifyEmail')}>
      {state.kind === 'working' ? (
        <>
          <h1 className="text-2xl font-semibold">{t('verify.workingTitle')}</h1>
          <p>{t('verify.workingText')}</p>
        </>
      ) : state.kind === 'done' ? (
        <>
          <h1 className="text-2xl font-semibold">{t('verify.doneTitle')}</h1>
          <p>{t('verify.doneText')}</p>
          <LocalLink to="/onboarding" className="underline">
            {t('verify.continue')}
          </LocalLink>
        </>
      ) : state.kind === 'partial' ? (
        <p role="alert">{t('verify.partial')}</p>
      ) : (
        <>
          <h1 className="text-2xl font-semibold">{t('verify.failedTitle')}</h1>
          <p role="alert">{state.text ?? t('verify.failedText')}</p>
          <p>{t('verify.failedHint')}</p>
          <div className="flex gap-3">
            <LocalLink to="/register" className="underline">
              {t('verify.tryAgain')}
            </LocalLink>
            <LocalLink to="/login" className="underline">
              {t('verify.goToLogin')}
            </LocalLink>
          </div>
        </>
      )}
    </AuthPageFrame>
  );
}
