// /onboarding/first-game: a new user's first game on one page, from a prompt to the
// playable result, for users the A/B assignment sends here.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation } from 'react-router-dom';
import { toast } from 'sonner';
import { LocalRedirect } from '../../../lib/i18n/localRedirect';
import { useAuth } from '../../../auth/AuthProvider';
import { useExperiment } from '../../../lib/experiments/useExperiment';
import { useLocaleNavigate } from '../../../lib/i18n/useLocaleNavigate';
import { usePlanChatAvailability } from '../../../planChat/availability';
import { createPlan } from '../../../planChat/plansApi';
import { usePlanChatTexts } from '../../../planChat/planChatTexts';
import { FullPageSpinner } from '../../../components/pageFrame';
import { saveAnswer } from '../onboardingApi';
import { guidedForkChosen, guidedRunEnded, guidedSeedSubmitted, guidedSkipped, guidedStepViewed, send } from '../onboardingEvents';
import { elapsedText, planSource, stepSequence, type FirstStep, type Fork } from './firstRun';
import { READY_MADE, useFirstGameTexts, type FirstGameTextKey } from './firstGameTexts';
import { useFirstRun } from './useFirstRun';

const FORKS: Fork[] = ['idea', 'image', 'assets', 'not_sure'];
const primary = 'rounded-md bg-neutral-900 px-4 py-2 font-medium text-white disabled:opacity-50 dark:bg-white dark:text-neutral-900';

function Heading({ lead, tail }: { lead: string; tail: string }) {
  return (
    <h1 className="text-3xl font-semibold">
      {lead}
      <br />
      {tail}
    </h1>
  );
}

function useNow(active: boolean): number {
  const [now, setNow] = useState(Date.now());
  useEffect(() => {
    if (!active) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [active]);
  return now;
}

function Guided() {
  const t = useFirstGameTexts();
  const planT = usePlanChatTexts();
  const navigate = useLocaleNavigate();
  const { i18n } = useTranslation();
  const availability = usePlanChatAvailability();
  const location = useLocation();
  const handed = (location.state as { prompt?: unknown } | null)?.prompt;
  const [step, setStep] = useState<FirstStep>('commitment');
  const [fork, setFork] = useState<Fork | null>(null);
  const [prompt, setPrompt] = useState(typeof handed === 'string' ? handed : '');
  const [locked, setLocked] = useState(false);
  const { run, start, reset } = useFirstRun();
  const now = useNow(step === 'creating');

  useEffect(() => {
    if (step !== 'creating' || (run.phase !== 'done' && run.phase !== 'failed')) return;
    send(guidedRunEnded('build', run.status ?? run.phase, run.startedAt, Date.now()));
    setStep('result');
  }, [run.phase, run.status, run.startedAt, step]);

  const sequence = stepSequence(fork);
  const index = Math.max(0, sequence.indexOf(step));
  useEffect(() => send(guidedStepViewed(step, index, sequence.length)), [step, index, sequence.length]);
  const skip = () => {
    send(guidedSkipped(step));
    void saveAnswer('first_game_skipped_at', step).catch(() => undefined);
    navigate('/create', { replace: true });
  };
  const chooseFork = (f: Fork) => {
    if (locked) return;
    setLocked(true);
    setFork(f);
    send(guidedForkChosen(f));
    void saveAnswer('first_game_start', f).catch(() => undefined);
    setTimeout(() => {
      setStep('prompt');
      setLocked(false);
    }, 380);
  };
  const submit = async () => {
    const text = prompt.trim();
    if (!text) return;
    send(guidedSeedSubmitted(text, fork));
    if (availability.byDefault) {
      void saveAnswer('first_game_run_kind', 'plan_chat').catch(() => undefined);
      try {
        const plan = await createPlan({ source: planSource(fork), prompt: text, language: i18n.language });
        navigate(`/plan/${plan.id}`, { replace: true });
      } catch {
        toast.error(planT('errors.createFailed'));
      }
      return;
    }
    void saveAnswer('first_game_run_kind', 'build').catch(() => undefined);
    setStep('creating');
    void start(text, []);
  };
  const back = () => {
    if (step === 'fork') setStep('commitment');
    else if (step === 'prompt') setStep('fork');
    else if (step === 'result') {
      reset();
      setStep('prompt');
    }
  };
  const statusText = run.phase === 'dispatching' ? t('firstGame.status.starting') : run.status === 'awaiting_input' ? t('firstGame.status.waiting') : run.currentAction || t('firstGame.status.building');

  return (
    <main className="mx-auto flex min-h-dvh max-w-2xl flex-col gap-6 p-6" data-page="GuidedCreationPage" data-step={step}>
      <div role="progressbar" aria-valuemin={1} aria-valuemax={sequence.length} aria-valuenow={index + 1} className="flex gap-1">
        {sequence.map((s, i) => (
          <span key={s} className={i <= index ? 'h-1 flex-1 rounded bg-neutral-900 dark:bg-white' : 'h-1 flex-1 rounded bg-neutral-200 dark:bg-neutral-800'} />
        ))}
      </div>
      <div className="flex justify-between">
        {step !== 'commitment' && step !== 'creating' ? (
          <button type="button" className="underline" onClick={back}>
            {t('firstGame.back')}
          </button>
        ) : (
          <span />
        )}
        {step !== 'creating' && step !== 'result' ? (
          <button type="button" className="underline" onClick={skip}>
            {t('firstGame.skip')}
          </button>
        ) : null}
      </div>
      {step === 'commitment' ? (
        <section className="flex flex-col gap-4">
          <Heading lead={t('firstGame.commitment.lead')} tail={t('firstGame.commitment.tail')} />
          <p>{t('firstGame.commitment.join')}</p>
          <button type="button" className={primary} onClick={() => setStep('fork')}>
            {t('firstGame.commitment.ready')}
          </button>
        </section>
      ) : null}
      {step === 'fork' ? (
        <section className="flex flex-col gap-4">
          <Heading lead={t('firstGame.fork.lead')} tail={t('firstGame.fork.tail')} />
          <div className="grid gap-3 sm:grid-cols-2">
            {FORKS.map((f) => (
              <button key={f} type="button" data-fork={f} aria-disabled={locked} className="flex flex-col items-start rounded-xl border p-4 text-left" onClick={() => chooseFork(f)}>
                <span className="font-medium">{t(`firstGame.fork.${f}.title` as FirstGameTextKey)}</span>
                <span className="text-sm text-neutral-500">{t(`firstGame.fork.${f}.desc` as FirstGameTextKey)}</span>
              </button>
            ))}
          </div>
        </section>
      ) : null}
      {step === 'prompt' || step === 'image' || step === 'assets' ? (
        <form
          className="flex flex-col gap-4"
          onSubmit={(e) => {
            e.preventDefault();
            void submit();
          }}
        >
          {fork === 'not_sure' ? <Heading lead={t('firstGame.notSure.lead')} tail={t('firstGame.notSure.tail')} /> : <Heading lead={t('firstGame.prompt.lead')} tail={t('firstGame.prompt.tail')} />}
          {fork === 'not_sure' ? (
            <div className="flex flex-wrap gap-2">
              {READY_MADE.map((idea) => (
                <button key={idea.id} type="button" className="rounded-full border px-3 py-1" onClick={() => setPrompt(idea.seed)}>
                  {idea.emoji} {idea.label}
                </button>
              ))}
            </div>
          ) : null}
          <textarea data-testid="first-game-prompt" value={prompt} rows={3} onChange={(e) => setPrompt(e.target.value)} className="w-full rounded-lg border border-neutral-300 p-3 dark:border-neutral-700 dark:bg-neutral-900" />
          <button type="submit" className={primary} disabled={!prompt.trim()}>
            {availability.byDefault ? t('firstGame.submitPlan') : t('firstGame.submit')}
          </button>
          <p className="text-sm text-neutral-500">{fork === 'not_sure' ? t('firstGame.notSure.hint') : t('firstGame.prompt.hint')}</p>
        </form>
      ) : null}
      {step === 'creating' ? (
        <section className="flex flex-col gap-4">
          <Heading lead={t('firstGame.creating.lead')} tail={t('firstGame.creating.tail')} />
          <p role="status" data-testid="first-game-status">
            <span aria-hidden className={run.status === 'awaiting_input' ? 'text-amber-500' : 'text-green-500'}>
              ●{' '}
            </span>
            {statusText} · <span data-testid="first-game-elapsed">{elapsedText(run.startedAt, now)}</span>
          </p>
          <ul className="flex flex-col gap-1 text-sm">
            {run.messages.length === 0 ? <li>{t('firstGame.transcript.empty')}</li> : run.messages.map((m) => <li key={m.id}>{m.content}</li>)}
          </ul>
        </section>
      ) : null}
      {step === 'result' && run.phase === 'done' ? (
        <section className="flex flex-col gap-4" data-result="done">
          <Heading lead={t('firstGame.done.lead')} tail={t('firstGame.done.tail')} />
          <button type="button" className={primary} onClick={() => navigate(`/studio/${run.gameId}`, { replace: true })}>
            {t('firstGame.done.continue')}
          </button>
        </section>
      ) : null}
      {step === 'result' && run.phase === 'failed' ? (
        <section className="flex flex-col gap-4" data-result="failed">
          <Heading lead={t('firstGame.failed.lead')} tail={t('firstGame.failed.tail')} />
          {run.error?.message ? <p>{run.error.message}</p> : null}
          <button
            type="button"
            className={primary}
            onClick={() => {
              reset();
              setStep('prompt');
            }}
          >
            {t('firstGame.failed.retry')}
          </button>
          <button type="button" className="underline" onClick={() => navigate(run.gameId ? `/studio/${run.gameId}` : '/create', { replace: true })}>
            {t('firstGame.failed.open')}
          </button>
        </section>
      ) : null}
    </main>
  );
}

export default function GuidedCreationPage() {
  const { user } = useAuth();
  const availability = usePlanChatAvailability();
  const rail = useExperiment('plan_chat_rail', user?.id ?? null);
  const guided = useExperiment('guided_creation_flow', user?.id ?? null);
  if (!user || !availability.ready) return <FullPageSpinner />;
  const eligible = availability.byDefault ? rail === 'rail' : guided === 'guided_flow';
  if (!eligible) return <LocalRedirect to="/create" />;
  return <Guided />;
}
