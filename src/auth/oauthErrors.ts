// Texts for the `error` query of the OAuth return and the sign-in page.
const TEXTS: Record<string, string> = {
  discord_email_unverified:
    "Your Discord email isn't verified. Verify it in Discord (User Settings > My Account), then try again.",
  account_email_unverified:
    "An account with this email exists but isn't verified yet. Sign in with your email and password and verify it first.",
  apple_expired: 'That sign-in took too long. Please try again.',
  apple_failed: "Apple sign-in didn't work. Please try again, or use email.",
  apple_no_email: "Apple didn't share an email address. Try again and choose an email to share.",
  apple_conflict: "We couldn't match this Apple ID to one account. Please contact support.",
  apple_email_unverified:
    "An account with this email already exists, but its email isn't verified yet. Sign in with your email and password, verify your email, then use Apple.",
  account_inactive: 'This account is inactive. Please contact support.',
};

export const LOGIN_FAILED_TEXT = 'Failed to complete login. Please try again.';
export const NO_TOKEN_TEXT = 'No authentication token received. Please try again.';

export function oauthErrorText(code: string): string {
  return Object.prototype.hasOwnProperty.call(TEXTS, code) ? TEXTS[code] : LOGIN_FAILED_TEXT;
}
