// The checks of the account and company forms, apart from React: each answers with the
// key of the text to show (or null), so a form says why before any request is sent.

/** A username the server accepts: lower-case letters, digits and "_", 3 to 30 of them. */
export const USERNAME_PATTERN = /^[a-z0-9_]{3,30}$/;
export const USERNAME_CHECK_DELAY_MS = 500;
export const PASSWORD_MIN = 8;
export const COMPANY_NAME_MAX = 80;
export const DELETE_WORD = 'DELETE';

export const isValidUsername = (value: string): boolean => USERNAME_PATTERN.test(value);

/** The availability of a typed username is asked only for a changed, well-formed one. */
export function usernameCheckable(value: string, current: string): boolean {
  return value !== current && value.length >= 3 && isValidUsername(value);
}

/** null while unknown (checking, failed or not asked). */
export type Availability = boolean | null;

export function canSaveUsername(s: { value: string; current: string; saving: boolean; available: Availability }): boolean {
  if (s.saving) return false;
  const changed = s.value !== s.current;
  if (!changed) return true;
  return isValidUsername(s.value) && s.available === true;
}

export type PasswordProblem = 'security.passwordsMismatch' | 'security.passwordTooShort';

/** A new password and its confirmation: they must match and have at least 8 characters. */
export function passwordProblem(next: string, confirm: string): PasswordProblem | null {
  if (next !== confirm) return 'security.passwordsMismatch';
  if (next.length < PASSWORD_MIN) return 'security.passwordTooShort';
  return null;
}

export const deleteConfirmed = (typed: string): boolean => typed.trim() === DELETE_WORD;

export type CompanyNameProblem = 'members.nameEmpty' | 'members.nameTooLong';

export function companyNameProblem(name: string): CompanyNameProblem | null {
  const trimmed = name.trim();
  if (trimmed === '') return 'members.nameEmpty';
  if (trimmed.length > COMPANY_NAME_MAX) return 'members.nameTooLong';
  return null;
}

const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export const normaliseEmail = (raw: string): string => raw.trim().toLowerCase();

const atCompanyDomain = (email: string, domains: readonly string[]) => domains.some((d) => email.endsWith(`@${d.trim().toLowerCase()}`));

export type InviteEmailProblem = 'invite.badEmail' | 'invite.wrongDomain';

/** While typing: only the domain rule, and only once the address has an at sign. */
export function inviteDomainProblem(raw: string, domains: readonly string[]): 'invite.wrongDomain' | null {
  const email = normaliseEmail(raw);
  if (domains.length === 0 || !email.includes('@')) return null;
  return atCompanyDomain(email, domains) ? null : 'invite.wrongDomain';
}

/** On sending: the whole address. */
export function inviteEmailProblem(raw: string, domains: readonly string[]): InviteEmailProblem | null {
  const email = normaliseEmail(raw);
  if (!EMAIL_PATTERN.test(email)) return 'invite.badEmail';
  return inviteDomainProblem(email, domains);
}
