// One question of onboarding: its two-line heading, its options and its hint; and the
// spotlight shown after some goals.
import { useEffect } from 'react';
import { Button } from '../../components/kit';
import { Modal } from '../../components/kit/overlay/Modal';
import { useOnboardingTexts, type OnboardingTextKey } from './onboardingTexts';
import type { OnboardingStep } from './steps';

function optionTitle(stepId: string, option: string): OnboardingTextKey {
  return (stepId === 'acquisition_source' ? `steps.source.options.${option}` : `q.${stepId}.${option}.title`) as OnboardingTextKey;
}

export function QuestionStep({
  step,
  chosen,
  locked,
  onChoose,
}: {
  step: OnboardingStep;
  chosen?: string;
  locked: boolean;
  onChoose: (option: string) => void;
}) {
  const t = useOnboardingTexts();
  const k = (part: string) => `q.${step.id}.${part}` as OnboardingTextKey;
  return (
    <section className="flex flex-col gap-4" aria-labelledby="onboarding-question">
      <h1 id="onboarding-question" className="text-3xl font-semibold">
        {t(k('lead'))}
        <br />
        {t(k('tail'))}
      </h1>
      <div className={step.layout === 'chips' ? 'flex flex-wrap gap-2' : 'grid grid-cols-1 gap-3 sm:grid-cols-2'}>
        {step.options.map((o) => (
          <button
            key={o.id}
            type="button"
            data-option={o.id}
            aria-pressed={chosen === o.id}
            aria-disabled={locked}
            onClick={() => onChoose(o.id)}
            className={
              step.layout === 'chips'
                ? 'rounded-full border border-border px-3 py-1 text-fg transition-colors hover:border-border-hover aria-pressed:border-fg aria-pressed:bg-fg aria-pressed:text-background'
                : 'flex flex-col items-start gap-1 rounded-xl border border-border p-4 text-left text-fg transition-colors hover:border-border-hover aria-pressed:border-fg'
            }
          >
            <span className="font-medium">{t(optionTitle(step.id, o.id))}</span>
            {o.hasDescription ? (
              <span className="text-sm text-fg-secondary">{t(`q.${step.id}.${o.id}.desc` as OnboardingTextKey)}</span>
            ) : null}
          </button>
        ))}
      </div>
      <p className="text-sm text-fg-secondary">{t(k('hint'))}</p>
    </section>
  );
}

export function Spotlight({ name, onContinue }: { name: string; onContinue: () => void }) {
  const t = useOnboardingTexts();
  useEffect(() => {
    let done = false;
    const onKey = (e: KeyboardEvent) => {
      const target = e.target as HTMLElement | null;
      if (e.key !== 'Enter' || done || target?.closest('button, a, input, textarea, select')) return;
      done = true;
      onContinue();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onContinue]);
  return (
    // Only its own button moves on: Escape and the backdrop do nothing, as before.
    <Modal open onClose={onContinue} locked hideClose labelledBy="spotlight-title">
      <div className="flex flex-col gap-3">
        <div aria-hidden className="h-32 rounded-xl bg-gradient-to-br from-indigo-400 to-pink-400" />
        <h2 id="spotlight-title" className="text-xl font-semibold">
          {t(`spotlight.${name}.title` as OnboardingTextKey)}
        </h2>
        <p>{t(`spotlight.${name}.body` as OnboardingTextKey)}</p>
        <Button variant="primary" onClick={onContinue}>
          {t('spotlight.continue')}
        </Button>
      </div>
    </Modal>
  );
}
