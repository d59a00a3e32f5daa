// One question of onboarding: its two-line heading, its options and its hint; and the
// spotlight shown after some goals.
import { useEffect } from 'react';
import { useOnboardingTexts, type OnboardingTextKey } from './onboardingTexts';
import type { OnboardingStep } from './steps';

function optionTitle(stepId: string, option: string): OnboardingTextKey {
  return (stepId === 'acquisition_source' ? `steps.source.options.${option}` : `q.${stepId}.${option}.title`) as OnboardingTextKey;
}

export function QuestionStep({ step, chosen, locked, onChoose }: { step: OnboardingStep; chosen?: string; locked: boolean; onChoose: (option: string) => void }) {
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
                ? 'rounded-full border border-neutral-300 px-3 py-1 aria-pressed:bg-neutral-900 aria-pressed:text-white dark:border-neutral-700'
                : 'flex flex-col items-start gap-1 rounded-xl border border-neutral-300 p-4 text-left aria-pressed:border-neutral-900 dark:border-neutral-700'
            }
          >
            <span className="font-medium">{t(optionTitle(step.id, o.id))}</span>
            {o.hasDescription ? <span className="text-sm text-neutral-500">{t(`q.${step.id}.${o.id}.desc` as OnboardingTextKey)}</span> : null}
          </button>
        ))}
      </div>
      <p className="text-sm text-neutral-500">{t(k('hint'))}</p>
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
    <div role="dialog" aria-modal="true" aria-labelledby="spotlight-title" className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-6">
      <div className="flex max-w-md flex-col gap-3 rounded-2xl bg-white p-6 dark:bg-neutral-900">
        <div aria-hidden className="h-32 rounded-xl bg-gradient-to-br from-indigo-400 to-pink-400" />
        <h2 id="spotlight-title" className="text-xl font-semibold">
          {t(`spotlight.${name}.title` as OnboardingTextKey)}
        </h2>
        <p>{t(`spotlight.${name}.body` as OnboardingTextKey)}</p>
        <button type="button" className="rounded-md bg-neutral-900 px-4 py-2 text-white dark:bg-white dark:text-neutral-900" onClick={onContinue}>
          {t('spotlight.continue')}
        </button>
      </div>
    </div>
  );
}
