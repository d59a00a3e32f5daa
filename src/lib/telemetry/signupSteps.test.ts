import { signupStepEvent } from './signupSteps';

describe('sign-up steps sent to the collector', () => {
  test.each([
    ['opened', { context: 'prompt', mode: 'signup' }, { step: 'opened', context: 'prompt', mode: 'signup' }],
    [
      'method_chosen',
      { method: 'google', surface: 'login-page', mode: 'login' },
      { step: 'method_chosen', method: 'google', surface: 'login-page', mode: 'login' },
    ],
    [
      'started',
      { method: 'discord', surface: 'auth-prompt-modal', mode: 'signup' },
      { step: 'started', method: 'discord', surface: 'auth-prompt-modal', mode: 'signup' },
    ],
    [
      'validated',
      { method: 'email', surface: 'register-page', mode: 'signup' },
      { step: 'validated', method: 'email', surface: 'register-page', mode: 'signup' },
    ],
    // steps the schema does not list never reach the collector
    ['email_verified', { method: 'email' }, null],
    ['completed', { method: 'google' }, null],
    ['OPENED', {}, null],
  ])('%s', (step, props, expected) => {
    expect(signupStepEvent(step, props)).toEqual(expected);
  });

  test('props outside the schema and missing values are left out', () => {
    const props = { method: 'email', surface: undefined, conversion: true, email: 'a@b.c' } as Record<string, unknown>;
    expect(signupStepEvent('validated', props)).toEqual({ step: 'validated', method: 'email' });
  });
});
