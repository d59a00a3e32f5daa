// The one username rule, for the sign-up form and onboarding alike.

export const USERNAME_MAX = 30;

/** A username as typed: lower-cased, then only letters a-z, digits and "_", at most 30. */
export function cleanUsername(raw: string): string {
  return raw
    .toLowerCase()
    .replace(/[^a-z0-9_]/g, '')
    .slice(0, USERNAME_MAX);
}
