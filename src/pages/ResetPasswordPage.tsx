import { useEffect, useState, type FormEvent } from 'react';
import { Link, useParams } from 'react-router-dom';
import { api, apiPath } from '../lib/api';
import { bodyOf } from '../lib/api/errors';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { AuthPageFrame, buttonClass, inputClass } from './common';

const INVALID_LINK = 'Invalid reset link. Please request a new one.';

export function resetFailureText(body: Record<string, unknown>): string {
  const first = (field: string) => (Array.isArray(body[field]) && typeof (body[field] as unknown[])[0] === 'string' ? ((body[field] as string[])[0]) : null);
  return (
    first('new_password2') ??
    first('new_password1') ??
    (body.token !== undefined ? 'This reset link has expired or is invalid. Please request a new one.' : null) ??
    (body.uid !== undefined ? INVALID_LINK : null) ??
    (typeof body.detail === 'string' ? body.detail : 'Failed to reset password. Please try again.')
  );
}

export default function ResetPasswordPage() {
  const { uid, token } = useParams();
  const navigate = useLocaleNavigate();
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);

  useEffect(() => {
    if (!done) return;
    const timer = setTimeout(() => navigate('/login', { replace: true }), 3000);
    return () => clearTimeout(timer);
  }, [done, navigate]);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (password !== confirm) return setError('Passwords do not match');
    if (password.length < 8) return setError('Password must be at least 8 characters');
    if (!uid || !token) return setError(INVALID_LINK);
    setError(null);
    setBusy(true);
    try {
      await api.post(apiPath`/auth/password/reset/confirm/`, { uid, token, new_password1: password, new_password2: confirm });
      setDone(true);
    } catch (failure) {
      setError(resetFailureText(bodyOf(failure)));
    } finally {
      setBusy(false);
    }
  };

  if (done) {
    return (
      <AuthPageFrame title="Reset Password | Korvel">
        <h1 className="text-2xl font-semibold">Password Reset!</h1>
        <p>Your password has been successfully reset. Redirecting to login...</p>
        <Link to="/login" className="underline">
          Go to Login
        </Link>
      </AuthPageFrame>
    );
  }
  return (
    <AuthPageFrame title="Reset Password | Korvel">
      <form className="flex flex-col gap-3" onSubmit={submit}>
        <h1 className="text-2xl font-semibold">Reset Password</h1>
        {error ? <p role="alert">{error}</p> : null}
        <label className="flex flex-col gap-1">
          New password
          <input className={inputClass} type="password" value={password} onChange={(e) => setPassword(e.target.value)} />
        </label>
        <label className="flex flex-col gap-1">
          Confirm password
          <input className={inputClass} type="password" value={confirm} onChange={(e) => setConfirm(e.target.value)} />
        </label>
        <button type="submit" className={buttonClass} disabled={busy}>
          {busy ? 'Resetting...' : 'Reset Password'}
        </button>
      </form>
    </AuthPageFrame>
  );
}
