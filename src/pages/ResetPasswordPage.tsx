import { useEffect, useState, type FormEvent } from 'react';
import { useParams } from 'react-router-dom';
import { english, type Translate } from '../auth/errorMessage';
import { useAuthTexts } from '../auth/texts';
import { api, apiPath } from '../lib/api';
import { bodyOf } from '../lib/api/errors';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { Button, Field, Input } from '../components/kit';
import { AuthPageFrame, LocalLink } from '../components/pageFrame';

export function resetFailureText(body: Record<string, unknown>, tr: Translate = english): string {
  const first = (field: string) =>
    Array.isArray(body[field]) && typeof (body[field] as unknown[])[0] === 'string' ? (body[field] as string[])[0] : null;
  return (
    first('new_password2') ??
    first('new_password1') ??
    (body.token !== undefined ? tr('reset.expired') : null) ??
    (body.uid !== undefined ? tr('reset.invalidLink') : null) ??
    (typeof body.detail === 'string' && body.detail ? body.detail : tr('reset.failed'))
  );
}

export default function ResetPasswordPage() {
  const { uid, token } = useParams();
  const navigate = useLocaleNavigate();
  const t = useAuthTexts();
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
    if (password !== confirm) return setError(t('reset.mismatch'));
    if (password.length < 8) return setError(t('reset.tooShort'));
    if (!uid || !token) return setError(t('reset.invalidLink'));
    setError(null);
    setBusy(true);
    try {
      await api.post(apiPath`/auth/password/reset/confirm/`, { uid, token, new_password1: password, new_password2: confirm });
      setDone(true);
    } catch (failure) {
      setError(resetFailureText(bodyOf(failure), t));
    } finally {
      setBusy(false);
    }
  };

  if (done) {
    return (
      <AuthPageFrame title={t('title.resetPassword')}>
        <h1 className="text-2xl font-semibold">{t('reset.doneTitle')}</h1>
        <p>{t('reset.doneText')}</p>
        <LocalLink to="/login" className="underline">
          {t('reset.goToLogin')}
        </LocalLink>
      </AuthPageFrame>
    );
  }
  return (
    <AuthPageFrame title={t('title.resetPassword')}>
      <form className="flex flex-col gap-3" onSubmit={submit}>
        <h1 className="text-2xl font-semibold">{t('reset.title')}</h1>
        {error ? <p role="alert">{error}</p> : null}
        <Field label={t('reset.newPassword')}>
          <Input type="password" value={password} onChange={(e) => setPassword(e.target.value)} />
        </Field>
        <Field label={t('reset.confirmPassword')}>
          <Input type="password" value={confirm} onChange={(e) => setConfirm(e.target.value)} />
        </Field>
        <Button type="submit" variant="primary" loading={busy} disabled={busy}>
          {t(busy ? 'reset.busy' : 'reset.submit')}
        </Button>
      </form>
    </AuthPageFrame>
  );
}
