// The sign-in and sign-up panel: provider buttons or e-mail first, then the form.
import { useEffect, useLayoutEffect, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { localStore, sessionStore, StorageKey } from '../lib/storage';
import { productEvent, anonymousId } from '../lib/telemetry';
import { startProviderSignIn, type Provider } from '../lib/desktop/openExternal';
import { isDesktop } from '../lib/desktop/desktopShell';
import { Pill } from '../components/kit';
import { useAuth } from './AuthProvider';
import { authErrorMessage, english, isPendingVerification, type Translate } from './errorMessage';
import { clearReturnPath, markOAuthPending, saveReturnPath } from './returnPath';
import { ChooseStep } from './AuthChooseStep';
import { FormStep } from './AuthFormStep';
import { useAuthTexts } from './texts';
import { captureSignupStep } from '../lib/telemetry/signupSteps';

export type AuthMode = 'signin' | 'signup';

export interface AuthPanelProps {
  mode: AuthMode;
  surface: 'login-page' | 'register-page' | 'auth-prompt-modal';
  onSwitchMode?: () => void;
  onSignedIn?: () => void;
  onSignedUp?: (pendingVerification: boolean) => void;
  pendingPrompt?: string | null;
  pendingImage?: string | null;
  referralCode?: string | null;
  notice?: string | null;
  returnHere?: boolean;
  oauthError?: string | null;
}

/** Lower case, only a-z, 0-9 and "_". */

export function signupProblem(username: string, password: string, confirm: string, tr: Translate = english): string | null {
  if (!username) return tr('error.usernameRequired');
  if (username.length < 3) return tr('error.usernameShort');
  if (password.length < 8) return tr('error.passwordShort');
  if (password !== confirm) return tr('error.passwordMismatch');
  return null;
}

/** The pending prompt as the sign-up box shows it. */
export const promptPreview = (prompt: string) => (prompt.length > 91 ? `${prompt.slice(0, 91)}…` : prompt);

function useLastMethod(): string | null {
  const [method, setMethod] = useState(() => localStore.get(StorageKey.lastAuthMethod));
  useEffect(() => {
    const update = (e: StorageEvent) => {
      if (e.key === StorageKey.lastAuthMethod || e.key === null) setMethod(localStore.get(StorageKey.lastAuthMethod));
    };
    window.addEventListener('storage', update);
    return () => window.removeEventListener('storage', update);
  }, []);
  return method;
}

/** Follows the height of the step inside, so switching steps grows or shrinks smoothly
 * (the style sheet's transition; none when the system asks for less motion). */
function StepHeight({ children }: { children: ReactNode }) {
  const inner = useRef<HTMLDivElement>(null);
  const [height, setHeight] = useState<number | null>(null);
  useLayoutEffect(() => {
    const el = inner.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setHeight(el.offsetHeight));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return (
    <div className="auth-step-height overflow-hidden" style={height === null ? undefined : { height }}>
      <div ref={inner}>{children}</div>
    </div>
  );
}

function storePendingSignup(method: string, source: string) {
  sessionStore.setJson(StorageKey.pendingSignup, { method, source, set_at: Date.now() });
}

export function AuthPanel(props: AuthPanelProps) {
  const { mode, surface } = props;
  const { login, register, session } = useAuth();
  const t = useAuthTexts();
  const [step, setStep] = useState<'choose' | 'form'>('choose');
  // The first step is simply there; a step the user moves to fades and slides in.
  const [stepMoved, setStepMoved] = useState(false);
  const goToStep = (next: 'choose' | 'form') => {
    setStepMoved(true);
    setStep(next);
  };
  const [first, setFirst] = useState('');
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const lastMethod = useLastMethod();
  const errorRef = useRef<HTMLDivElement>(null);
  const signup = mode === 'signup';

  useEffect(() => {
    if (error) errorRef.current?.scrollIntoView?.({ block: 'nearest' });
  }, [error]);

  const remember = (method: string) => localStore.set(StorageKey.lastAuthMethod, method);

  const chooseEmail = (e: FormEvent) => {
    e.preventDefault();
    if (!first.trim()) return;
    remember('email');
    captureSignupStep('method_chosen', { method: 'email', surface, mode: signup ? 'signup' : 'login' });
    goToStep('form');
  };

  const startProvider = async (provider: Provider) => {
    setBusy(provider);
    remember(provider);
    captureSignupStep('method_chosen', { method: provider, surface, mode: signup ? 'signup' : 'login' });
    captureSignupStep('started', { method: provider, surface, mode: signup ? 'signup' : 'login' });
    if (!signup) productEvent('Login', { method: 'oauth' });
    storePendingSignup(provider, surface);
    if (props.pendingPrompt) sessionStore.set(StorageKey.pendingPrompt, props.pendingPrompt);
    if (props.pendingImage) sessionStore.set(StorageKey.pendingStyleImage, props.pendingImage);
    if (props.referralCode) localStore.set(StorageKey.pendingReferral, props.referralCode);
    if (props.returnHere) saveReturnPath(window.location);
    else clearReturnPath();
    try {
      await startProviderSignIn(provider, { anonymousId: anonymousId(), markBrowserPending: () => markOAuthPending() });
    } finally {
      if (isDesktop()) setBusy(null);
    }
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setError(null);
    if (signup) {
      const problem = signupProblem(username, password, confirm, t);
      if (problem) {
        setError(problem);
        return;
      }
      captureSignupStep('validated', { method: 'email', surface, mode: 'signup' });
      storePendingSignup('email', surface);
      if (props.returnHere) saveReturnPath(window.location);
      setBusy('form');
      try {
        const answer = await register(
          username,
          first.trim(),
          password,
          confirm,
          props.referralCode ?? localStore.get(StorageKey.pendingReferral),
        );
        // A server that needs no e-mail check answers with a key: the user is in at once.
        if (typeof answer?.key === 'string' && answer.key) {
          await session.signInWithKey(answer.key);
          props.onSignedIn?.();
          return;
        }
        props.onSignedUp?.(true);
      } catch (failure) {
        if (isPendingVerification(failure)) {
          props.onSignedUp?.(true);
          return;
        }
        const { message, field, status } = authErrorMessage(failure, 'signup', t);
        productEvent('Signup Failed', { method: 'email', status, field, message: message.slice(0, 200), surface });
        setError(message);
      } finally {
        setBusy(null);
      }
      return;
    }
    setBusy('form');
    try {
      await login(first.trim(), password);
      productEvent('Login', { method: 'email', username: first.trim() });
      props.onSignedIn?.();
    } catch (failure) {
      setError(authErrorMessage(failure, 'signin', t).message);
    } finally {
      setBusy(null);
    }
  };

  const badge = (method: string) =>
    lastMethod === method ? (
      <Pill tone="live" size="sm" className="ml-2">
        {t('panel.lastUsed')}
      </Pill>
    ) : null;

  const shownError = [error, props.oauthError].filter(Boolean).join(' ');
  const prompt = props.pendingPrompt && signup ? props.pendingPrompt : null;

  return (
    <div className="mx-auto flex w-full max-w-sm flex-col gap-4" data-sem-screen="auth.panel">
      <div>
        <h1 className="text-2xl font-semibold">{t(signup ? 'panel.signup.heading' : 'panel.signin.heading')}</h1>
        <p className="text-fg-secondary">{t(signup ? 'panel.signup.subheading' : 'panel.signin.subheading')}</p>
      </div>
      {props.notice ? <p role="status">{props.notice}</p> : null}
      {prompt ? (
        <div className="rounded-md border border-border p-2 text-sm">
          {t('panel.gameIdea')} “{promptPreview(prompt)}”
        </div>
      ) : null}
      {shownError ? (
        <div ref={errorRef} role="alert" className="rounded-md border border-failed p-2 text-sm text-failed">
          {shownError}
        </div>
      ) : null}
      <StepHeight>
        <div key={step} className={stepMoved ? 'auth-step-in' : undefined}>
          {step === 'choose' ? (
            <ChooseStep
              signup={signup}
              first={first}
              busy={busy !== null}
              t={t}
              badge={badge}
              onFirst={setFirst}
              onProvider={(provider) => void startProvider(provider)}
              onChooseEmail={chooseEmail}
            />
          ) : (
            <FormStep
              signup={signup}
              first={first}
              username={username}
              password={password}
              confirm={confirm}
              busy={busy}
              t={t}
              set={{ first: setFirst, username: setUsername, password: setPassword, confirm: setConfirm }}
              onSubmit={submit}
              onBack={() => goToStep('choose')}
            />
          )}
        </div>
      </StepHeight>
      <p className="text-sm">
        {t(signup ? 'panel.haveAccount' : 'panel.noAccount')}{' '}
        <button type="button" className="font-medium text-fg underline" onClick={props.onSwitchMode}>
          {t(signup ? 'panel.logInHere' : 'panel.signUpHere')}
        </button>
      </p>
    </div>
  );
}
