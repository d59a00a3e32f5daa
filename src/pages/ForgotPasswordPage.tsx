import { useState, type FormEvent } from 'react';
import { Link } from 'react-router-dom';
import { api, apiPath } from '../lib/api';
import { bodyOf } from '../lib/api/errors';
import { AuthPageFrame, buttonClass, inputClass } from './common';

export default function ForgotPasswordPage() {
  const [email, setEmail] = useState('');
  const [sent, setSent] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setError(null);
    setBusy(true);
    try {
      await api.post(apiPath`/auth/password/reset/`, { email });
      setSent(true);
    } catch (failure) {
      const body = bodyOf(failure);
      const first = Array.isArray(body.email) ? body.email[0] : undefined;
      setError(typeof first === 'string' ? first : typeof body.detail === 'string' ? body.detail : 'Failed to send reset email. Please try again.');
    } finally {
      setBusy(false);
    }
  };

  if (sent) {
    return (
      <AuthPageFrame title="Forgot Password | Korvel">
        <h1 className="text-2xl font-semibold">Check your email</h1>
        <p>
          We've sent a password reset link to <strong>{email}</strong>
        </p>
        <p className="text-sm">
          Didn't receive the email? It can take a few minutes to arrive. Otherwise, check your spam folder or{' '}
          <button type="button" className="underline" onClick={() => setSent(false)}>
            try again
          </button>
        </p>
        <Link to="/login" className="underline">
          Back to Login
        </Link>
      </AuthPageFrame>
    );
  }
  return (
    <AuthPageFrame title="Forgot Password | Korvel">
      <form className="flex flex-col gap-3" onSubmit={submit}>
        <h1 className="text-2xl font-semibold">Forgot password?</h1>
        <p>Enter your email and we'll send you a reset link</p>
        {error ? <p role="alert">{error}</p> : null}
        <label className="flex flex-col gap-1">
          Email address
          <input className={inputClass} type="email" value={email} onChange={(e) => setEmail(e.target.value)} />
        </label>
        <button type="submit" className={buttonClass} disabled={busy}>
          Send Reset Link
        </button>
      </form>
    </AuthPageFrame>
  );
}
