// The return from a provider sign-in. The key from the address is only accepted when
// this browser started a provider sign-in within the last 10 minutes; a link alone
// never signs anyone in.
import { useEffect, useRef, useState } from 'react';
import { Link, useSearchParams } from 'react-router-dom';
import { useAuth } from '../auth/AuthProvider';
import { LOGIN_FAILED_TEXT, NO_TOKEN_TEXT, oauthErrorText } from '../auth/oauthErrors';
import { clearOAuthKeyCopies, takeOAuthPending, takeReturnPath } from '../auth/returnPath';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { localStore, sessionStore, StorageKey } from '../lib/storage';
import { capture, productEvent } from '../lib/telemetry';
import { AuthPageFrame, FullPageSpinner } from './common';

function keyFromPage(params: URLSearchParams): string | null {
  return (
    params.get('token') ||
    (window as { __KORVEL_OAUTH_TOKEN?: string }).__KORVEL_OAUTH_TOKEN ||
    sessionStore.get(StorageKey.oauthToken) ||
    null
  );
}

export default function OAuthCallbackPage() {
  const [params] = useSearchParams();
  const navigate = useLocaleNavigate();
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
      setError(oauthErrorText(code));
      return;
    }
    const key = keyFromPage(params);
    const pending = takeOAuthPending();
    if (!key) {
      setError(NO_TOKEN_TEXT);
      return;
    }
    clearOAuthKeyCopies();
    if (!pending) {
      console.warn('[auth] sign-in link refused: no sign-in was started in this browser');
      setError(LOGIN_FAILED_TEXT);
      return;
    }
    const isNew = params.get('new') === 'true';
    const provider = params.get('provider') || 'google';
    session
      .signInWithKey(key)
      .then((user) => {
        const pendingSignup = sessionStore.getJson<{ method?: string; source?: string }>(StorageKey.pendingSignup);
        const returnPath = takeReturnPath();
        if (isNew || user.has_seen_welcome === false) {
          capture('account.signup.started@1', {
            step: 'completed',
            method: pendingSignup?.method ?? provider,
            surface: pendingSignup?.source ?? 'oauth-callback',
          });
          sessionStore.remove(StorageKey.pendingSignup);
          navigate(returnPath ?? '/onboarding', { replace: true });
          return;
        }
        productEvent('Login', { method: provider });
        const prompt = sessionStore.get(StorageKey.pendingPrompt);
        if (returnPath) navigate(returnPath, { replace: true });
        else if (prompt) {
          sessionStore.remove(StorageKey.pendingPrompt);
          navigate('/create', { replace: true, state: { prompt } });
        } else navigate('/home', { replace: true });
      })
      .catch((failure) => {
        console.error('Failed to fetch user after OAuth:', failure);
        localStore.remove(StorageKey.authToken);
        setError(LOGIN_FAILED_TEXT);
      });
  }, [params, navigate, session]);

  if (!error) {
    return (
      <AuthPageFrame title="Completing login | Korvel">
        <FullPageSpinner label="Completing login..." />
        <p className="text-center">Completing login...</p>
      </AuthPageFrame>
    );
  }
  return (
    <AuthPageFrame title="Login Failed | Korvel">
      <h1 className="mb-2 text-2xl font-semibold">Login Failed</h1>
      <p role="alert" className="mb-4">
        {error}
      </p>
      <Link to="/login" className="underline">
        Back to Login
      </Link>
    </AuthPageFrame>
  );
}
