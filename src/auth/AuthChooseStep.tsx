// The panel's first step: a provider button, or the e-mail (or user name) to go on with.
import type { FormEvent, ReactNode } from 'react';
import type { Provider } from '../lib/desktop/openExternal';
import { Button, Field, Input } from '../components/kit';
import type { AuthTexts } from './texts';

export interface ChooseStepProps {
  signup: boolean;
  first: string;
  busy: boolean;
  t: AuthTexts;
  badge: (method: string) => ReactNode;
  onFirst: (value: string) => void;
  onProvider: (provider: Provider) => void;
  onChooseEmail: (e: FormEvent) => void;
}

export function ChooseStep({ signup, first, busy, t, badge, onFirst, onProvider, onChooseEmail }: ChooseStepProps) {
  return (
    <form className="flex flex-col gap-3" onSubmit={onChooseEmail}>
      <Button variant="primary" fullWidth disabled={busy} onClick={() => onProvider('google')} sem="auth.provider.google">
        {t('panel.google')}
        {badge('google')}
      </Button>
      <Button variant="primary" fullWidth disabled={busy} onClick={() => onProvider('discord')} sem="auth.provider.discord">
        {t('panel.discord')}
        {badge('discord')}
      </Button>
      <div className="text-center text-sm text-fg-secondary">{t('panel.or')}</div>
      <Field
        label={
          <>
            {t(signup ? 'panel.email' : 'panel.usernameOrEmail')}
            {badge('email')}
          </>
        }
      >
        <Input
          data-autofocus
          type={signup ? 'email' : 'text'}
          name={signup ? 'email' : 'username'}
          autoComplete={signup ? 'email' : 'username'}
          placeholder={t(signup ? 'panel.emailPlaceholder' : 'panel.usernameOrEmailPlaceholder')}
          value={first}
          onChange={(e) => onFirst(e.target.value)}
        />
      </Field>
      <Button type="submit" variant="primary" fullWidth sem="auth.email.continue">
        {t('panel.continue')}
      </Button>
    </form>
  );
}
