// The return from a provider sign-in. The key from the address is only accepted when
// this browser started a provider sign-in within the last 10 minutes; a link alone
// never signs anyone in.
import { useEffect, useRef, useState } from 'react';
import { useSearchParams } from 'react-router-dom';
import {
  applyPendingReferral,
  companyInvitePath,
  companySharePath,
  joinedRecently,
  sendStoredAttribution,
  takePendingCompanyToken,
  takePendingPrompt,
} from '../auth/afterSignIn';
import { useAuth } from '../auth/AuthProvider';
import { oauthErrorText } from '../auth/oauthErrors';
import { clearOAuthKeyCopies, takeOAuthPending, takeReturnPath } from '../auth/returnPath';
import type { User } from '../auth/session';
import { useAuthTexts } from '../auth/texts';
import { api } from '../lib/api';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { localStore, sessionStore, StorageKey } from '../lib/storage';
import { productEvent } from '../lib/telemetry';
import { AuthPageFrame, FullPageSpinner, LocalLink } from '../components/pageFrame';
import { signupCompleted } from '../lib/telemetry/signupSteps';

function keyFromPage(params: URLSearchParams): string | null {
  return (
    params.get('token') ||
    (window as { __KORVEL_OAUTH_TOKEN?: string }).__KORVEL_OAUTH_TOKEN ||
    sessionStore.get(StorageKey.oauthToken) ||
    null
  );
}

type Go = (to: string, options?: { replace?: boolean; state?: unknown }) => void;

/** Where a fresh sign-in goes, with the telemetry each branch sends. */
function routeAfterCallback(user: User, isNew: boolean, provider: string, go: Go): void {
  const invite = takePendingCompanyToken('invite');
  if (invite) return go(companyInvitePath(invite), { replace: true });
  const share = takePendingCompanyToken('share');
  const returnPath = takeReturnPath();
  if (isNew || user.has_seen_welcome === false) {
    const pending = sessionStore.getJson<{ method?: string; source?: string }>(StorageKey.pendingSignup);
    signupCompleted({
      method: pending?.method ?? provider,
      surface: pending?.source ?? 'oauth-callback',
      conversion: isNew || joinedRecently(user),
    });
    sessionStore.remove(StorageKey.pendingSignup);
    return go(share ? companySharePath(share) : (returnPath ?? '/onboarding'), { replace: true });
  }
  productEvent('Login', { method: provider });
  if (share) return go(companySharePath(share), { replace: true });
  if (returnPath) return go(returnPath, { replace: true });
  const handoff = takePendingPrompt();
  if (handoff) return go('/create', { replace: true, state: handoff });
  go('/home', { replace: true });
}

export default function OAuthCallbackPage() {
  const [params] = useSearchParams();
  const navigate = useLocaleNavigate();
  const t = useAuthTexts();
  const { session } = useAuth();
  const [error, setError] = useState<string | null>(null);
  const ran = useRef(false);

  useEffect(() => {
    if (ran.current) return;
    ran.current = true;
    const code = params.get('error');
    if (code === 'apple_cancelled') {
      navigate('/login', { replace: true });
      return;
    }
    if (code) {
      setError(oauthErrorText(code, t));
      return;
    }
    const key = keyFromPage(params);
    const pending = takeOAuthPending();
    if (!key) {
      setError(t('oauth.noToken'));
      return;
    }
    clearOAuthKeyCopies();
    if (!pending) {
      console.warn('[auth] sign-in link refused: no sign-in was started in this browser');
      setError(t('oauth.failed'));
      return;
    }
    const isNew = params.get('new') === 'true';
    const provider = params.get('provider') || 'google';
    (async () => {
      let user: User;
      try {
        user = await session.signInWithKey(key);
        if (isNew || user.has_seen_welcome === false) await sendStoredAttribution(api);
        const referred = await applyPendingReferral(api);
        await session.refreshUser(referred ? undefined : { user });
        user = session.getState().user ?? user;
      } catch (failure) {
        console.error('Failed to fetch user after OAuth:', failure);
        localStore.remove(StorageKey.authToken);
        setError(t('oauth.failed'));
        return;
      }
      routeAfterCallback(user, isNew, provider, navigate);
    })();
    // The callback runs once per page; later text changes must not re-run it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [params, navigate, session]);

  if (!error) {
    return (
      <AuthPageFrame title={t('title.oauthCallback')}>
        <FullPageSpinner label={t('oauth.completing')} />
        <p className="text-center">{t('oauth.completing')}</p>
      </AuthPageFrame>
    );
  }
  return (
    <AuthPageFrame title={t('title.loginFailed')}>
      <h1 className="mb-2 text-2xl font-semibold">{t('oauth.loginFailed')}</h1>
      <p role="alert" className="mb-4">
        {error}
      </p>
      <LocalLink to="/login" className="underline">
        {t('oauth.backToLogin')}
      </LocalLink>
    </AuthPageFrame>
  );
}
