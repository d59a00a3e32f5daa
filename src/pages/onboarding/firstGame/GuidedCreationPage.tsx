// /onboarding/first-game: a new user's first game on one page, from a prompt to the
// playable result, for users the A/B assignment sends here.
import { useEffect, useRef, useState } from 'react';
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
import { useAgentText } from '../../../studio/layout/texts';
import { FullPageSpinner } from '../../../components/pageFrame';
import type { PreparedReferences } from '../../explore/conceptReferences';
import { saveAnswer } from '../onboardingApi';
import { guidedForkChosen, guidedRunEnded, guidedSeedSubmitted, guidedSkipped, guidedStepViewed, send } from '../onboardingEvents';
import type { PromptBarHandle } from '../../../studio/chat/PromptBar';
import type { SendOptions } from '../../../studio/core/dispatch';
import { AssetsStep } from './AssetsStep';
import { CommitmentAvatars } from './CommitmentAvatars';
import { anyBusy, cleanAssetIds } from './firstAssets';
import { READY_MADE, useFirstGameTexts, type FirstGameTextKey } from './firstGameTexts';
import { Heading, PRIMARY } from './firstGameUi';
import { answerPrompt, inputStep, planSource, stepSequence, type FirstStep, type Fork } from './firstRun';
import { FirstGameComposer } from './FirstGameComposer';
import { ImageStep } from './ImageStep';
import { CreatingView, ResultView } from './RunViews';
import { useAssetUploads } from './useAssetUploads';
import { useFirstRun } from './useFirstRun';

const FORKS: Fork[] = ['idea', 'image', 'assets', 'not_sure'];
const NO_REFERENCES: PreparedReferences = { styleReferenceUrls: [], omniReferenceUrl: null };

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
  // The text the composer opens with: the hand-off from onboarding, then the last one sent.
  const [opening, setOpening] = useState(typeof handed === 'string' ? handed : '');
  const [locked, setLocked] = useState(false);
  const agentT = useAgentText();
  const { run, start, answer, reset } = useFirstRun(agentT);
  const uploads = useAssetUploads();
  const bar = useRef<PromptBarHandle | null>(null);
  const setPrompt = (text: string) => bar.current?.fillPrompt(text);
  const [submitting, setSubmitting] = useState(false);
  // Uploads hold the start only on their own step; another fork starts without them.
  const uploadsBusy = step === 'assets' && anyBusy(uploads.files);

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
      setStep(inputStep(f));
      setLocked(false);
    }, 380);
  };
  /**
   * Starts the plan or the build once; a second press while it starts is ignored. The bar
   * empties itself on sending, so a start that does not happen puts the text back.
   */
  const submit = async (text: string, barAssetIds: number[] = [], references: PreparedReferences = NO_REFERENCES) => {
    if (submitting || uploadsBusy || !text.trim()) return;
    setSubmitting(true);
    setOpening(text);
    try {
      if (!(await begin(text.trim(), barAssetIds, references))) setPrompt(text);
    } finally {
      setSubmitting(false);
    }
  };
  /** False when nothing started and the user stays on this step. */
  const begin = async (text: string, barAssetIds: number[], references: PreparedReferences): Promise<boolean> => {
    const assetIds = step === 'assets' ? [...barAssetIds, ...cleanAssetIds(uploads.files)] : barAssetIds;
    const { styleReferenceUrls: styleReferences, omniReferenceUrl } = references;
    send(guidedSeedSubmitted(text, fork));
    if (availability.byDefault) {
      void saveAnswer('first_game_run_kind', 'plan_chat').catch(() => undefined);
      try {
        const plan = await createPlan({
          source: planSource(fork),
          prompt: text,
          style_reference_urls: styleReferences,
          ...(omniReferenceUrl ? { omni_reference_url: omniReferenceUrl } : {}),
          asset_ids: assetIds,
          language: i18n.language,
        });
        navigate(`/plan/${plan.id}`, { replace: true });
        return true;
      } catch {
        toast.error(planT('errors.createFailed'));
        return false;
      }
    }
    void saveAnswer('first_game_run_kind', 'build').catch(() => undefined);
    setStep('creating');
    // The agent's question cards speak the studio's words: have them ready before one arrives.
    void i18n.loadNamespaces('studio');
    void start(text, assetIds, styleReferences, omniReferenceUrl);
    return true;
  };
  const back = () => {
    if (step === 'fork') setStep('commitment');
    else if (step === 'prompt' || step === 'image' || step === 'assets') setStep('fork');
    else if (step === 'result') {
      reset();
      setStep(inputStep(fork));
    }
  };

  return (
    <main className="mx-auto flex min-h-dvh max-w-2xl flex-col gap-6 p-6" data-page="GuidedCreationPage" data-step={step}>
      <div role="progressbar" aria-valuemin={1} aria-valuemax={sequence.length} aria-valuenow={index + 1} className="flex gap-1">
        {sequence.map((s, i) => (
          <span
            key={s}
            className={
              i <= index ? 'h-1 flex-1 rounded bg-neutral-900 dark:bg-white' : 'h-1 flex-1 rounded bg-neutral-200 dark:bg-neutral-800'
            }
          />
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
          <div className="flex items-center gap-3">
            <CommitmentAvatars />
            <p>{t('firstGame.commitment.join')}</p>
          </div>
          <button type="button" className={PRIMARY} onClick={() => setStep('fork')}>
            {t('firstGame.commitment.ready')}
          </button>
        </section>
      ) : null}
      {step === 'fork' ? (
        <section className="flex flex-col gap-4">
          <Heading lead={t('firstGame.fork.lead')} tail={t('firstGame.fork.tail')} />
          <div className="grid gap-3 sm:grid-cols-2">
            {FORKS.map((f) => (
              <button
                key={f}
                type="button"
                data-fork={f}
                aria-disabled={locked}
                className="flex flex-col items-start rounded-xl border p-4 text-left"
                onClick={() => chooseFork(f)}
              >
                <span className="font-medium">{t(`firstGame.fork.${f}.title` as FirstGameTextKey)}</span>
                <span className="text-sm text-neutral-500">{t(`firstGame.fork.${f}.desc` as FirstGameTextKey)}</span>
              </button>
            ))}
          </div>
        </section>
      ) : null}
      {step === 'image' ? (
        <section className="flex flex-col gap-4">
          <Heading lead={t('firstGame.image.lead')} tail={t('firstGame.image.tail')} />
          <ImageStep
            emptyText={t('firstGame.image.empty')}
            failedText={t('firstGame.image.prepareFailed')}
            submitting={submitting}
            onStart={(text, references) => submit(text, [], references)}
          />
        </section>
      ) : null}
      {step === 'prompt' || step === 'assets' ? (
        <section className="flex flex-col gap-4">
          {step === 'assets' ? (
            <Heading lead={t('firstGame.assets.lead')} tail={t('firstGame.assets.tail')} />
          ) : fork === 'not_sure' ? (
            <Heading lead={t('firstGame.notSure.lead')} tail={t('firstGame.notSure.tail')} />
          ) : (
            <Heading lead={t('firstGame.prompt.lead')} tail={t('firstGame.prompt.tail')} />
          )}
          {step === 'assets' ? <AssetsStep files={uploads.files} add={uploads.add} remove={uploads.remove} t={t} /> : null}
          {fork === 'not_sure' ? (
            <div className="flex flex-wrap gap-2">
              {READY_MADE.map((idea) => (
                <button key={idea.id} type="button" className="rounded-full border px-3 py-1" onClick={() => setPrompt(idea.seed)}>
                  {idea.emoji} {idea.label}
                </button>
              ))}
            </div>
          ) : null}
          <FirstGameComposer
            ref={bar}
            initialText={opening}
            submitLabel={availability.byDefault ? t('firstGame.submitPlan') : t('firstGame.submit')}
            disabled={uploadsBusy}
            submitting={submitting}
            onSubmit={(text: string, options: SendOptions) => void submit(text, options.assetIds ?? [])}
          />
          <p className="text-sm text-neutral-500">
            {step === 'assets'
              ? t('firstGame.assets.hint')
              : fork === 'not_sure'
                ? t('firstGame.notSure.hint')
                : t('firstGame.prompt.hint')}
          </p>
        </section>
      ) : null}
      {step === 'creating' ? (
        <CreatingView run={run} t={t} onAnswer={(answers) => void answer(answerPrompt(agentT('agent.hereAreMyAnswers'), answers))} />
      ) : null}
      {step === 'result' ? (
        <ResultView
          run={run}
          t={t}
          onContinue={() => navigate(`/studio/${run.gameId}`, { replace: true })}
          onRetry={() => {
            reset();
            setStep(inputStep(fork));
          }}
          onOpen={() => navigate(run.gameId ? `/studio/${run.gameId}` : '/create', { replace: true })}
        />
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
