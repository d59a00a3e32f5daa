import { describe, expect, test } from 'vitest';
import { mapProductEvent } from '../../lib/telemetry/productEvents';
import {
  answerChosen,
  guidedForkChosen,
  guidedRunEnded,
  guidedSeedSubmitted,
  guidedSkipped,
  guidedStepViewed,
  onboardingCompleted,
  stepViewed,
  type ProductEvent,
} from './onboardingEvents';

describe('onboarding analytics', () => {
  test('an acquisition source answer is also recorded as the acquisition schema; other answers are not', () => {
    expect(answerChosen('acquisition_source', 'friend')).toEqual([
      { name: 'Onboarding Answer Submitted', props: { step: 'acquisition_source', question: 'acquisition_source', answer: 'friend' } },
      {
        schema: 'acquisition.source.answered@1',
        props: { action: 'answered', answer: 'friend', has_other_text: false, context: 'onboarding' },
      },
    ]);
    expect(answerChosen('persona', 'beginner')).toHaveLength(1);
  });

  test('completion carries the goal as the preferred game type', () => {
    expect(onboardingCompleted({ goal: 'monetize', persona: 'beginner' }).props).toEqual({
      preferred_game_type: 'monetize',
      persona: 'beginner',
      usage_intent: null,
      acquisition_source: null,
    });
  });

  test.each<[string, ProductEvent, string, Record<string, unknown>]>([
    [
      'onboarding step',
      stepViewed('goal', 4, 6),
      'onboarding.step.viewed@1',
      { flow: 'onboarding', action: 'viewed', step: 'goal', index: 5, total: 6 },
    ],
    [
      'guided step',
      guidedStepViewed('fork', 1, 5),
      'onboarding.step.viewed@1',
      { flow: 'guided_rail', action: 'viewed', step: 'fork', index: 2, total: 5 },
    ],
    [
      'fork',
      guidedForkChosen('image'),
      'onboarding.step.viewed@1',
      { flow: 'guided_rail', step: 'fork', action: 'chosen', choice: 'image' },
    ],
    [
      'seed',
      guidedSeedSubmitted('A snake game', null),
      'onboarding.step.viewed@1',
      { flow: 'guided_rail', step: 'seed', action: 'submitted', seed_length: 12, source: 'idea' },
    ],
    ['skip', guidedSkipped('prompt'), 'onboarding.step.viewed@1', { flow: 'guided_rail', action: 'skipped', step: 'prompt' }],
  ])('%s maps onto the first-party schema', (_name, event, schema, props) => {
    expect(mapProductEvent(event.name, event.props)).toEqual({ schema, props });
  });

  test.each([
    ['complete', 1_000, 62_400, 61],
    ['cancelled', null, 5_000, null],
    ['failed', 10_000, 9_000, 0],
  ] as const)('run end %s: duration in whole seconds', (status, startedAt, now, seconds) => {
    expect(guidedRunEnded('build', status, startedAt, now).props).toEqual({ kind: 'build', status, duration_s: seconds });
  });
});
