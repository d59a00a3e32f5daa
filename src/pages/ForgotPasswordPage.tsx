import { useState, type FormEvent } from 'react';
import { english, type Translate } from '../auth/errorMessage';
import { useAuthTexts } from '../auth/texts';
import { api, apiPath } from '../lib/api';
import { bodyOf } from '../lib/api/errors';
import { Button, Field, Input } from '../components/kit';
import { AuthPageFrame, LocalLink } from '../components/pageFrame';

export function forgotFailureText(body: Record<string, unknown>, tr: Translate = english): string {
  const first = Array.isArray(body.email) ? body.email[0] : undefined;
  if (typeof first === 'string' && first) return first;
  return typeof body.detail === 'string' && body.detail ? body.detail : tr('forgot.failed');
}

export default function ForgotPasswordPage() {
  const t = useAuthTexts();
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
      setError(forgotFailureText(bodyOf(failure), t));
    } finally {
      setBusy(false);
    }
  };

  if (sent) {
    return (
      <AuthPageFrame title={t('title.forgotPassword')}>
        <h1 className="text-2xl font-semibold">{t('forgot.sentTitle')}</h1>
        <p>
          {t('forgot.sentText')} <strong>{email}</strong>
        </p>
        <p className="text-sm">
          {t('forgot.notReceived')}{' '}
          <Button variant="ghost" size="xs" onClick={() => setSent(false)}>
            {t('forgot.tryAgain')}
          </Button>
        </p>
        <LocalLink to="/login" className="underline">
          {t('forgot.backToLogin')}
        </LocalLink>
      </AuthPageFrame>
    );
  }
  return (
    <AuthPageFrame title={t('title.forgotPassword')}>
      <form className="flex flex-col gap-3" onSubmit={submit}>
        <h1 className="text-2xl font-semibold">{t('forgot.title')}</h1>
        <p>{t('forgot.text')}</p>
        {error ? <p role="alert">{error}</p> : null}
        <Field label={t('forgot.email')}>
          <Input type="email" value={email} onChange={(e) => setEmail(e.target.value)} />
        </Field>
        <Button type="submit" variant="primary" loading={busy} disabled={busy}>
          {t('forgot.submit')}
        </Button>
      </form>
    </AuthPageFrame>
  );
}
