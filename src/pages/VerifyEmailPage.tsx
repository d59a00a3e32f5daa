import { useEffect, useRef, useState } from 'react';
import { Link, useParams } from 'react-router-dom';
import { useAuth } from '../auth/AuthProvider';
import { takeReturnPath } from '../auth/returnPath';
import { api, apiPath } from '../lib/api';
import { bodyOf } from '../lib/api/errors';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { capture } from '../lib/telemetry';
import { AuthPageFrame } from './common';

type State = { kind: 'working' } | { kind: 'done' } | { kind: 'failed'; text: string } | { kind: 'partial' };

export default function VerifyEmailPage() {
  const { key } = useParams();
  const { session } = useAuth();
  const navigate = useLocaleNavigate();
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
        capture('account.signup.started@1', { step: 'email_verified' });
        setState({ kind: 'done' });
        const next = takeReturnPath() ?? '/onboarding';
        setTimeout(() => navigate(next, { replace: true }), 1500);
      })
      .catch((error) => {
        const detail = bodyOf(error).detail;
        setState({ kind: 'failed', text: typeof detail === 'string' ? detail : 'Failed to verify email. The link may have expired.' });
      });
  }, [key, session, navigate]);

  if (!key) {
    return (
      <AuthPageFrame title="Verify Email | Korvel">
        <p role="alert">Invalid verification link</p>
      </AuthPageFrame>
    );
  }
  return (
    <AuthPageFrame title="Verify Email | Korvel">
      {state.kind === 'working' ? (
        <>
          <h1 className="text-2xl font-semibold">Verifying your email...</h1>
          <p>Please wait while we confirm your email address.</p>
        </>
      ) : state.kind === 'done' ? (
        <>
          <h1 className="text-2xl font-semibold">Email Verified!</h1>
          <p>Your email has been verified successfully. Taking you to the next step...</p>
          <Link to="/onboarding" className="underline">
            Continue to Onboarding
          </Link>
        </>
      ) : state.kind === 'partial' ? (
        <p role="alert">Verification succeeded but authentication failed. Please try logging in.</p>
      ) : (
        <>
          <h1 className="text-2xl font-semibold">Verification Failed</h1>
          <p role="alert">{state.text}</p>
          <p>If your link expired, try registering again with the same email.</p>
          <div className="flex gap-3">
            <Link to="/register" className="underline">
              Try Again
            </Link>
            <Link to="/login" className="underline">
              Go to Login
            </Link>
          </div>
        </>
      )}
    </AuthPageFrame>
  );
}
