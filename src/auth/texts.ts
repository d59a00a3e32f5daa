// English texts of the "auth" namespace, carried in code as the defaults of the
// locale files (public/locales/<language>/auth.json hold the same keys).
import { useTexts } from '../lib/i18n/useTexts';

export const AUTH_TEXTS = {
  'title.login': 'Log In | Korvel',
  'title.register': 'Sign Up | Korvel',
  'title.forgotPassword': 'Forgot Password | Korvel',
  'title.resetPassword': 'Reset Password | Korvel',
  'title.verifyEmail': 'Verify Email | Korvel',
  'title.checkEmail': 'Check your email | Korvel',
  'title.oauthCallback': 'Completing login | Korvel',
  'title.loginFailed': 'Login Failed | Korvel',

  'shell.reelTitle': 'Games made with Korvel',
  'shell.reelCaption': 'Made with Korvel',
  'shell.close': 'Close',
  'dialog.label': 'Sign in',

  'panel.signup.heading': 'Welcome to Korvel',
  'panel.signup.subheading': 'Sign up to create and play games',
  'panel.signin.heading': 'Welcome back.',
  'panel.signin.subheading': 'Sign in to your account',
  'panel.google': 'Continue with Google',
  'panel.discord': 'Continue with Discord',
  'panel.or': 'Or',
  'panel.email': 'Email',
  'panel.emailPlaceholder': 'Enter your email here',
  'panel.usernameOrEmail': 'Username or Email',
  'panel.usernameOrEmailPlaceholder': 'Enter username or email',
  'panel.continue': 'Continue',
  'panel.lastUsed': 'Last used',
  'panel.gameIdea': 'Your game idea:',
  'panel.username': 'Username',
  'panel.usernamePlaceholder': 'Choose a username',
  'panel.password': 'Password',
  'panel.passwordPlaceholder': 'Create a password (min 8 chars)',
  'panel.confirmPassword': 'Confirm password',
  'panel.confirmPasswordPlaceholder': 'Confirm your password',
  'panel.createAccount': 'Create Account',
  'panel.signIn': 'Sign In',
  'panel.forgotPassword': 'Forgot password?',
  'panel.backToOptions': 'Back to options',
  'panel.haveAccount': 'Already have an account?',
  'panel.logInHere': 'Log in here',
  'panel.noAccount': "Don't have an account?",
  'panel.signUpHere': 'Sign up here',

  'error.usernameRequired': 'Username is required',
  'error.usernameShort': 'Username must be at least 3 characters',
  'error.passwordShort': 'Password must be at least 8 characters',
  'error.passwordMismatch': 'Passwords do not match',
  'error.registrationFailed': 'Registration failed. Please try again.',
  'error.invalidCredentials': 'Invalid credentials',
  'error.tooManyAttempts': 'Too many sign-in attempts. Please wait a few minutes and try again.',
  'field.username': 'Username',
  'field.email': 'Email',
  'field.password': 'Password',
  'field.passwordConfirmation': 'Password confirmation',

  'oauth.completing': 'Completing login...',
  'oauth.loginFailed': 'Login Failed',
  'oauth.backToLogin': 'Back to Login',
  'oauth.failed': 'Failed to complete login. Please try again.',
  'oauth.noToken': 'No authentication token received. Please try again.',
  'oauth.error.discord_email_unverified':
    "Your Discord email isn't verified. Verify it in Discord (User Settings > My Account), then try again.",
  'oauth.error.account_email_unverified':
    "An account with this email exists but isn't verified yet. Sign in with your email and password and verify it first.",
  'oauth.error.apple_expired': 'That sign-in took too long. Please try again.',
  'oauth.error.apple_failed': "Apple sign-in didn't work. Please try again, or use email.",
  'oauth.error.apple_no_email': "Apple didn't share an email address. Try again and choose an email to share.",
  'oauth.error.apple_conflict': "We couldn't match this Apple ID to one account. Please contact support.",
  'oauth.error.apple_email_unverified':
    "An account with this email already exists, but its email isn't verified yet. Sign in with your email and password, verify your email, then use Apple.",
  'oauth.error.account_inactive': 'This account is inactive. Please contact support.',

  'verify.invalidLink': 'Invalid verification link',
  'verify.workingTitle': 'Verifying your email...',
  'verify.workingText': 'Please wait while we confirm your email address.',
  'verify.doneTitle': 'Email Verified!',
  'verify.doneText': 'Your email has been verified successfully. Taking you to the next step...',
  'verify.continue': 'Continue to Onboarding',
  'verify.partial': 'Verification succeeded but authentication failed. Please try logging in.',
  'verify.failedTitle': 'Verification Failed',
  'verify.failedText': 'Failed to verify email. The link may have expired.',
  'verify.failedHint': 'If your link expired, try registering again with the same email.',
  'verify.tryAgain': 'Try Again',
  'verify.goToLogin': 'Go to Login',

  'forgot.title': 'Forgot password?',
  'forgot.text': "Enter your email and we'll send you a reset link",
  'forgot.email': 'Email address',
  'forgot.submit': 'Send Reset Link',
  'forgot.sentTitle': 'Check your email',
  'forgot.sentText': "We've sent a password reset link to",
  'forgot.notReceived': "Didn't receive the email? It can take a few minutes to arrive. Otherwise, check your spam folder or",
  'forgot.tryAgain': 'try again',
  'forgot.backToLogin': 'Back to Login',
  'forgot.failed': 'Failed to send reset email. Please try again.',

  'reset.title': 'Reset Password',
  'reset.newPassword': 'New password',
  'reset.confirmPassword': 'Confirm password',
  'reset.submit': 'Reset Password',
  'reset.busy': 'Resetting...',
  'reset.mismatch': 'Passwords do not match',
  'reset.tooShort': 'Password must be at least 8 characters',
  'reset.invalidLink': 'Invalid reset link. Please request a new one.',
  'reset.expired': 'This reset link has expired or is invalid. Please request a new one.',
  'reset.failed': 'Failed to reset password. Please try again.',
  'reset.doneTitle': 'Password Reset!',
  'reset.doneText': 'Your password has been successfully reset. Redirecting to login...',
  'reset.goToLogin': 'Go to Login',

  'checkEmail.title': 'Check your email',
  'checkEmail.text': "We've sent a verification link to your email address. Click the link to verify your account and continue to setup.",
  'checkEmail.notReceived': "Didn't receive the email? It can take a few minutes to arrive. Otherwise, check your spam folder or",
  'checkEmail.tryAgain': 'try again',

  'session.signedOutNotice': 'You were signed out. Sign in again to pick up where you left off.',
} as const;

export type AuthTextKey = keyof typeof AUTH_TEXTS;

/** A text chosen outside React, shown through the "auth" namespace. */
export interface AuthText {
  key: AuthTextKey;
  vars?: Record<string, string | number>;
}

export const useAuthTexts = (options?: { suspense?: boolean }) => useTexts<AuthTextKey>('auth', AUTH_TEXTS, options);
export type AuthTexts = ReturnType<typeof useAuthTexts>;
