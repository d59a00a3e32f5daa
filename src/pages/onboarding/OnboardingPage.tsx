// /onboarding: a short questionnaire for a new account, then its username and the
// terms, and on to the first game or the create home.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useMemo, useRef, useState } from 'react';
import { toast } from 'sonner';
import { LocalRedirect } from '../../lib/i18n/localRedirect';
import { prefetchRoute } from '../../lib/routePrefetch';
import { Button } from '../../components/kit';
import { useLocaleNavigate } from '../../lib/i18n/useLocaleNavigate';
import { useAuth } from '../../auth/AuthProvider';
import { bodyOf } from '../../lib/api/errors';
import { exposure } from '../../lib/experiments/experiments';
import { useExperiment } from '../../lib/experiments/useExperiment';
import { sessionStore, StorageKey } from '../../lib/storage';
import { usePlanChatAvailability } from '../../planChat/availability';
import { FullPageSpinner, PageTitle } from '../../components/pageFrame';
import { completeOnboarding, fetchOnboarding, saveAnswer, selectAvatar } from './onboardingApi';
import { answerChosen, onboardingCompleted, send, stepViewed } from './onboardingEvents';
import { useOnboardingTexts } from './onboardingTexts';
import { QuestionStep, Spotlight } from './QuestionStep';
import { UsernameStep } from './UsernameStep';
import { answersFromRecord, finishTarget, neighbour, SPOTLIGHTS, startStep, stepsFor, type Answers, type Variant } from './steps';

export const ADVANCE_DELAY_MS = 380;

function firstUsernameError(error: unknown): string | null {
  const errors = bodyOf(error).errors as { username?: unknown } | undefined;
  const list = errors?.username;
  return Array.isArray(list) && typeof list[0] === 'string' ? list[0] : null;
}

function Onboarding({ variant, record }: { variant: Variant; record: Record<string, unknown> | null }) {
  const t = useOnboardingTexts();
  const navigate = useLocaleNavigate();
  const { user, refreshUser } = useAuth();
  const availability = usePlanChatAvailability();
  const railVariant = useExperiment('plan_chat_rail', user?.id ?? null);
  const guidedVariant = useExperiment('guided_creation_flow', user?.id ?? null);
  const [answers, setAnswers] = useState<Answers>(() => answersFromRecord(record));
  const [current, setCurrent] = useState(() => startStep(variant, answersFromRecord(record)));
  const [locked, setLocked] = useState(false);
  const [spotlight, setSpotlight] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const avatar = useMemo(() => 101 + Math.floor(Math.random() * 50), []);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);

  const steps = stepsFor(variant, answers);
  const index = Math.max(
    0,
    steps.findIndex((s) => s.id === current),
  );
  const step = steps[index];
  useEffect(() => send(stepViewed(current, index, steps.length)), [current, index, steps.length]);

  const choose = (question: string, option: string) => {
    if (locked) return;
    setLocked(true);
    send(answerChosen(question, option));
    const next = { ...answers, [question]: option };
    setAnswers(next);
    saveAnswer(question, option).catch(() => toast.error(t('errors.answer')));
    timer.current = setTimeout(() => {
      if (question === 'goal' && SPOTLIGHTS[option]) setSpotlight(SPOTLIGHTS[option]);
      else setCurrent((c) => neighbour(variant, next, c, 1) ?? c);
      setLocked(false);
    }, ADVANCE_DELAY_MS);
  };

  const target = (pendingPrompt: string | null) =>
    finishTarget({
      planChatByDefault: availability.byDefault,
      planChatRailVariant: railVariant,
      guidedFlowVariant: guidedVariant,
      pendingPrompt,
      pendingStyleImage: sessionStore.get(StorageKey.pendingStyleImage),
      pendingRunMode: sessionStore.get(StorageKey.pendingRunMode),
      welcomeMessage: t('welcome'),
    });
  // On the last step the page it leads to loads while the user picks a name.
  const onLastStep = step?.kind === 'username';
  const nextPage = onLastStep ? target(sessionStore.get(StorageKey.pendingPrompt)).to : null;
  useEffect(() => {
    if (nextPage) prefetchRoute(nextPage);
  }, [nextPage]);

  const finish = async (username: string) => {
    if (!user || saving) return;
    setSaving(true);
    try {
      if (!user.profile_picture) await selectAvatar(avatar).catch(() => undefined);
      await completeOnboarding(answers, username !== user.username ? username : undefined);
      await refreshUser();
      send(onboardingCompleted(answers));
      const pendingPrompt = sessionStore.get(StorageKey.pendingPrompt);
      sessionStore.remove(StorageKey.pendingPrompt);
      if (availability.byDefault) exposure('plan_chat_rail', 'onboarding', user.id);
      const to = target(pendingPrompt);
      navigate(to.to, { replace: true, state: to.state });
    } catch (error) {
      toast.error(firstUsernameError(error) ?? t('errors.finish'));
      setSaving(false);
    }
  };

  return (
    <main className="mx-auto flex min-h-dvh max-w-2xl flex-col gap-6 p-6" data-page="OnboardingPage" data-step={current}>
      <PageTitle title={t('meta.title')} />
      <div
        role="progressbar"
        aria-label={t('progress')}
        aria-valuemin={1}
        aria-valuemax={steps.length}
        aria-valuenow={index + 1}
        className="flex gap-1"
      >
        {steps.map((s, i) => (
          <span
            key={s.id}
            data-testid="onboarding-segment"
            className={i <= index ? 'h-1 flex-1 rounded bg-fg' : 'h-1 flex-1 rounded bg-pill'}
          />
        ))}
      </div>
      {index > 0 ? (
        <Button
          variant="ghost"
          size="sm"
          className="self-start"
          onClick={() => !locked && setCurrent((c) => neighbour(variant, answers, c, -1) ?? c)}
        >
          {t('back')}
        </Button>
      ) : null}
      {step?.kind === 'question' ? (
        <QuestionStep step={step} chosen={answers[step.id]} locked={locked} onChoose={(option) => choose(step.id, option)} />
      ) : (
        <>
          <h1 className="text-3xl font-semibold">
            {t('username.lead')}
            <br />
            {t('username.tail')}
          </h1>
          <UsernameStep current={user?.username ?? ''} saving={saving} onFinish={(name) => void finish(name)} />
        </>
      )}
      {spotlight ? (
        <Spotlight
          name={spotlight}
          onContinue={() => {
            setSpotlight(null);
            setCurrent((c) => neighbour(variant, answers, c, 1) ?? c);
          }}
        />
      ) : null}
    </main>
  );
}

export default function OnboardingPage() {
  const { user } = useAuth();
  const availability = usePlanChatAvailability();
  const lengthVariant = useExperiment('onboarding_length', user?.id ?? null);
  const record = useQuery({
    queryKey: ['onboarding', user?.id ?? null],
    queryFn: fetchOnboarding,
    enabled: !!user,
    retry: false,
    staleTime: Infinity,
  });
  if (record.data?.is_complete === true) return <LocalRedirect to="/home" />;
  if (!availability.ready || record.isLoading) return <FullPageSpinner />;
  const variant: Variant = availability.byDefault && lengthVariant === 'short' ? 'short' : 'full';
  return <Onboarding variant={variant} record={record.data ?? null} />;
}
