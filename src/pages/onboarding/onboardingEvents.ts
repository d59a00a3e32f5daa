// What onboarding and the guided first game tell product analytics. The builders are
// pure (tested as tables); `send` hands them to telemetry.
import { capture, productEvent } from '../../lib/telemetry';

export type ProductEvent = { name: string; props: Record<string, unknown> };
export type SchemaEvent = { schema: string; props: Record<string, unknown> };
export type OnboardingEvent = ProductEvent | SchemaEvent;

export function stepViewed(step: string, index: number, total: number): ProductEvent {
  return { name: 'Onboarding Step Viewed', props: { step, index: index + 1, total } };
}

export function answerChosen(question: string, answer: string): OnboardingEvent[] {
  const out: OnboardingEvent[] = [{ name: 'Onboarding Answer Submitted', props: { step: question, question, answer } }];
  if (question === 'acquisition_source')
    out.push({
      schema: 'acquisition.source.answered@1',
      props: { action: 'answered', answer, has_other_text: false, context: 'onboarding' },
    });
  return out;
}

export function onboardingCompleted(answers: Record<string, string>): ProductEvent {
  return {
    name: 'Onboarding Completed',
    props: {
      preferred_game_type: answers.goal ?? null,
      persona: answers.persona ?? null,
      usage_intent: answers.usage_intent ?? null,
      acquisition_source: answers.acquisition_source ?? null,
    },
  };
}

export const guidedStepViewed = (step: string, index: number, total: number): ProductEvent => ({
  name: 'Guided Rail Step Viewed',
  props: { step, index: index + 1, total },
});
export const guidedForkChosen = (choice: string): ProductEvent => ({ name: 'Guided Rail Fork Chosen', props: { choice } });
export const guidedSeedSubmitted = (seed: string, fork: string | null): ProductEvent => ({
  name: 'Guided Rail Seed Submitted',
  props: { seed_length: seed.length, source: fork ?? 'idea' },
});
export const guidedSkipped = (step: string): ProductEvent => ({ name: 'Guided Rail Skipped', props: { step } });

export function guidedRunEnded(kind: string, status: string, startedAt: number | null, now: number): ProductEvent {
  return {
    name: 'Guided Rail Run Ended',
    props: { kind, status, duration_s: startedAt === null ? null : Math.max(0, Math.round((now - startedAt) / 1000)) },
  };
}

export function send(events: OnboardingEvent | OnboardingEvent[]): void {
  for (const e of Array.isArray(events) ? events : [events]) {
    if ('schema' in e) capture(e.schema, e.props);
    else productEvent(e.name, e.props);
  }
}
