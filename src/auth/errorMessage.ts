// One readable message from a failed sign-in or registration answer.
import { bodyOf, statusOf } from '../lib/api/errors';

const FIELD_LABELS: Record<string, string> = {
  username: 'Username',
  email: 'Email',
  password1: 'Password',
  password: 'Password',
  password2: 'Password confirmation',
};

export const TOO_MANY_ATTEMPTS = 'Too many sign-in attempts. Please wait a few minutes and try again.';

export function messageFromBody(data: unknown): { message: string; field?: string } | null {
  if (typeof data === 'string' && data.trim() && !/^\s*</.test(data)) return { message: data };
  if (Array.isArray(data) && typeof data[0] === 'string') return { message: data[0] };
  if (data && typeof data === 'object') {
    const [field, value] = Object.entries(data as Record<string, unknown>)[0] ?? [];
    if (field === undefined) return null;
    const first = Array.isArray(value) ? value[0] : value;
    if (typeof first !== 'string' || first === '') return null;
    if (field === 'non_field_errors' || field === 'detail') return { message: first, field };
    const label = FIELD_LABELS[field];
    return { message: label ? `${label}: ${first}` : first, field };
  }
  return null;
}

export function authErrorMessage(error: unknown, mode: 'signin' | 'signup'): { message: string; field?: string; status?: number } {
  const status = statusOf(error);
  if (status === 429) return { message: TOO_MANY_ATTEMPTS, status };
  const response = (error as { response?: { data?: unknown } } | null)?.response;
  const fromBody = response ? messageFromBody(response.data ?? bodyOf(error)) : null;
  if (fromBody) return { ...fromBody, status };
  const own = (error as { message?: unknown } | null)?.message;
  if (!response && typeof own === 'string' && own) return { message: own, status };
  return { message: mode === 'signup' ? 'Registration failed. Please try again.' : 'Invalid credentials', status };
}

/** A sign-up answered 401 "credentials were not provided" is waiting for e-mail verification. */
export function isPendingVerification(error: unknown): boolean {
  if (statusOf(error) !== 401) return false;
  const text = JSON.stringify((error as { response?: { data?: unknown } }).response?.data ?? '').toLowerCase();
  return text.includes('authentication credentials were not provided');
}
