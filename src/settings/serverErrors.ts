// The words a failed account request shows, read from the server's answer: a field's
// first error, else its message, else the form's own fallback text (null).
import { bodyOf } from '../lib/api/errors';

const firstText = (value: unknown): string | null => {
  if (typeof value === 'string' && value.trim() !== '') return value;
  if (Array.isArray(value)) return value.map(firstText).find((v) => v !== null) ?? null;
  return null;
};

export function fieldError(body: Record<string, unknown>, ...fields: string[]): string | null {
  for (const f of fields) {
    const text = firstText(body[f]);
    if (text) return text;
  }
  return null;
}

const message = (body: Record<string, unknown>) => fieldError(body, 'message', 'detail', 'error');

/** Username save: the first username error, else the message. */
export const usernameSaveError = (error: unknown): string | null => {
  const body = bodyOf(error);
  return fieldError(body, 'username') ?? message(body);
};

/** Password change: the first old_password or new_password2 error. */
export const passwordChangeError = (error: unknown): string | null => fieldError(bodyOf(error), 'old_password', 'new_password2');

/** Password set: the details joined by spaces, else the error. */
export function passwordSetError(error: unknown): string | null {
  const body = bodyOf(error);
  if (Array.isArray(body.details)) {
    const joined = body.details
      .filter((d): d is string => typeof d === 'string')
      .join(' ')
      .trim();
    if (joined) return joined;
  }
  return fieldError(body, 'error');
}

/** Account deletion and profile saves: the server's error. */
export const plainError = (error: unknown): string | null => message(bodyOf(error));
