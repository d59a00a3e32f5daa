// The last onboarding step: claim a username and accept the terms.
import { useEffect, useState } from 'react';
import { Button, Input } from '../../components/kit';
import { cleanUsername } from '../../lib/username';
import { canFinish } from './steps';
import { usernameAvailable } from './onboardingApi';
import { useOnboardingTexts } from './onboardingTexts';

export const USERNAME_CHECK_DELAY_MS = 450;

export function UsernameStep({ current, saving, onFinish }: { current: string; saving: boolean; onFinish: (username: string) => void }) {
  const t = useOnboardingTexts();
  const [value, setValue] = useState(current);
  const [editing, setEditing] = useState(false);
  const [terms, setTerms] = useState(false);
  const [available, setAvailable] = useState<boolean | null>(null);
  const [checking, setChecking] = useState(false);

  useEffect(() => {
    setAvailable(null);
    if (value === current || value.length < 3) {
      setChecking(false);
      return;
    }
    setChecking(true);
    let live = true;
    const timer = setTimeout(async () => {
      const result = await usernameAvailable(value);
      if (!live) return;
      setAvailable(result);
      setChecking(false);
    }, USERNAME_CHECK_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [value, current]);

  const ready = canFinish({ value, current, available, checking, terms, saving });
  return (
    <form
      className="flex flex-col gap-4"
      onSubmit={(e) => {
        e.preventDefault();
        if (ready) onFinish(value);
      }}
    >
      <div className="flex items-center gap-2">
        <span aria-hidden>@</span>
        {editing ? (
          <div className="flex-1">
            <Input
              aria-label={t('username.label')}
              data-testid="onboarding-username"
              value={value}
              disabled={saving}
              autoFocus
              onChange={(e) => setValue(cleanUsername(e.target.value))}
            />
          </div>
        ) : (
          <span className="flex-1 font-medium" data-testid="onboarding-username-value">
            {value}
          </span>
        )}
        <Button variant="ghost" size="sm" onClick={() => setEditing((x) => !x)}>
          {editing ? t('username.done') : t('username.edit')}
        </Button>
      </div>
      {available === false ? (
        <p role="alert" className="text-sm text-failed">
          {t('username.taken')}
        </p>
      ) : null}
      <label className="flex items-center gap-2 text-sm">
        <input type="checkbox" data-testid="onboarding-terms" checked={terms} onChange={(e) => setTerms(e.target.checked)} />
        <span>
          {t('username.termsBefore')}
          <a href="/terms" target="_blank" rel="noopener noreferrer" className="underline">
            {t('username.terms')}
          </a>
          {t('username.and')}
          <a href="/privacy" target="_blank" rel="noopener noreferrer" className="underline">
            {t('username.privacy')}
          </a>
          {t('username.termsAfter')}
        </span>
      </label>
      <Button type="submit" variant="primary" data-testid="onboarding-finish" disabled={!ready}>
        {t('username.continue')}
      </Button>
      <p className="text-xs text-fg-secondary">{t('username.hint')}</p>
    </form>
  );
}
