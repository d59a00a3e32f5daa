// The panel's second step: the sign-up or sign-in form, and the way back to the choice.
import type { FormEvent } from 'react';
import { Button, Field, Input } from '../components/kit';
import { LocalLink } from '../components/pageFrame';
import { cleanUsername, USERNAME_MAX } from '../lib/username';
import type { AuthTexts } from './texts';

export interface FormFields {
  first: string;
  username: string;
  password: string;
  confirm: string;
}

export interface FormStepProps extends FormFields {
  signup: boolean;
  busy: string | null;
  t: AuthTexts;
  set: { [K in keyof FormFields]: (value: string) => void };
  onSubmit: (e: FormEvent) => void;
  onBack: () => void;
}

export function FormStep({ signup, first, username, password, confirm, busy, t, set, onSubmit, onBack }: FormStepProps) {
  return (
    <form className="flex flex-col gap-3" onSubmit={onSubmit}>
      {signup ? (
        <>
          <Field label={t('panel.email')}>
            <Input type="email" name="email" value={first} onChange={(e) => set.first(e.target.value)} />
          </Field>
          <Field label={t('panel.username')}>
            <Input
              name="username"
              placeholder={t('panel.usernamePlaceholder')}
              maxLength={USERNAME_MAX}
              value={username}
              onChange={(e) => set.username(cleanUsername(e.target.value))}
            />
          </Field>
          <Field label={t('panel.password')}>
            <Input
              type="password"
              name="password1"
              autoComplete="new-password"
              placeholder={t('panel.passwordPlaceholder')}
              value={password}
              onChange={(e) => set.password(e.target.value)}
            />
          </Field>
          <Field label={t('panel.confirmPassword')}>
            <Input
              type="password"
              name="password2"
              autoComplete="new-password"
              placeholder={t('panel.confirmPasswordPlaceholder')}
              value={confirm}
              onChange={(e) => set.confirm(e.target.value)}
            />
          </Field>
        </>
      ) : (
        <>
          <Field label={t('panel.usernameOrEmail')}>
            <Input name="username" autoComplete="username" value={first} onChange={(e) => set.first(e.target.value)} />
          </Field>
          <Field label={t('panel.password')}>
            <Input
              type="password"
              name="password"
              autoComplete="current-password"
              value={password}
              onChange={(e) => set.password(e.target.value)}
            />
          </Field>
          <LocalLink to="/forgot-password" className="text-sm underline">
            {t('panel.forgotPassword')}
          </LocalLink>
        </>
      )}
      <Button type="submit" variant="primary" fullWidth disabled={busy !== null} loading={busy === 'form'}>
        {t(signup ? 'panel.createAccount' : 'panel.signIn')}
      </Button>
      <Button variant="ghost" size="sm" onClick={onBack}>
        {t('panel.backToOptions')}
      </Button>
    </form>
  );
}
