// One readable message from a failed sign-in or registration answer.
import { apiErrorText, bodyOf, statusOf } from '../lib/api/errors';
import { AUTH_TEXTS, type AuthTextKey } from './texts';

export type Translate = (key: AuthTextKey) => string;
export const english: Translate = (key) => AUTH_TEXTS[key];

const FIELD_LABELS: Record<string, AuthTextKey> = {
  username: 'field.username',
  email: 'field.email',
  password1: 'field.password',
  password: 'field.password',
  password2: 'field.passwordConfirmation',
};

export const TOO_MANY_ATTEMPTS = AUTH_TEXTS['error.tooManyAttempts'];

export function messageFromBody(data: unknown, tr: Translate = english): { message: string; field?: string } | null {
  if (typeof data === 'string' && data.trim() && !/^\s*</.test(data)) return { message: data };
  if (Array.isArray(data) && typeof data[0] === 'string') return { message: data[0] };
  if (data && typeof data === 'object') {
    const [field, value] = Object.entries(data as Record<string, unknown>)[0] ?? [];
    if (field === undefined) return null;
    const first = Array.isArray(value) ? value[0] : value;
    if (typeof first !== 'string' || first === '') return null;
    if (field === 'non_field_errors' || field === 'detail') return { message: first, field };
    const label = FIELD_LABELS[field];
    return { message: label ? `${tr(label)}: ${first}` : first, field };
  }
  return null;
}

export function authErrorMessage(
  error: unknown,
  mode: 'signin' | 'signup',
  tr: Translate = english,
): { message: string; field?: string; status?: number } {
  const status = statusOf(error);
  if (status === 429) return { message: tr('error.tooManyAttempts'), status };
  const response = (error as { response?: { data?: unknown } } | null)?.response;
  // No answer at all, or a failure of the server (a proxy's 502 page included): the
  // client's own texts, never "invalid credentials" or the transport's raw message.
  if (!response || status === undefined || status >= 500) return { message: apiErrorText(error).text, status };
  const fromBody = response ? messageFromBody(response.data ?? bodyOf(error), tr) : null;
  if (fromBody) return { ...fromBody, status };
  // No answer at all, or a failure of the server (a proxy's 502 page included): the
  // client's own texts, never "invalid credentials" or the transport's raw message.
  if (!response || status === undefined || status >= 500) return { message: apiErrorText(error).text, status };
  return { message: tr(mode === 'signup' ? 'error.registrationFailed' : 'error.invalidCredentials'), status };
}

/** A sign-up answered 401 "credentials were not provided" is waiting for e-mail verification. */
export function isPendingVerification(error: unknown): boolean {
  if (statusOf(error) !== 401) return false;
  const text = JSON.stringify((error as { response?: { data?: unknown } }).response?.data ?? '').toLowerCase();
  return text.includes('authentication credentials were not provided');
}
