// The sign-up funnel. Only the steps its first-party schema lists go to the collector,
// with the schema's own props; the steps after the account exists (e-mail verified,
// completed) are product events for the analytics service.
import { capture, productEvent } from './index';

export const SIGNUP_SCHEMA = 'account.signup.started@1';
export const SIGNUP_STEPS = ['opened', 'method_chosen', 'started', 'validated'] as const;
export type SignupStep = (typeof SIGNUP_STEPS)[number];

const SIGNUP_PROPS = ['method', 'surface', 'context', 'mode'] as const;
export type SignupProps = Partial<Record<(typeof SIGNUP_PROPS)[number], string | undefined>>;

/** The event for a step, or null when the schema does not list it. */
export function signupStepEvent(step: string, props: SignupProps): Record<string, unknown> | null {
  if (!(SIGNUP_STEPS as readonly string[]).includes(step)) return null;
  const event: Record<string, unknown> = { step };
  for (const key of SIGNUP_PROPS) if (typeof props[key] === 'string') event[key] = props[key];
  return event;
}

export function captureSignupStep(step: SignupStep, props: SignupProps = {}): void {
  const event = signupStepEvent(step, props);
  if (event) capture(SIGNUP_SCHEMA, event);
}

export interface SignupOutcome {
  method: string;
  surface?: string;
  /** Counts as a registration conversion. */
  conversion?: boolean;
}

export const signupEmailVerified = (o: SignupOutcome) => productEvent('Signup Email Verified', { ...o });
export const signupCompleted = (o: SignupOutcome) => productEvent('Signup Completed', { ...o });
