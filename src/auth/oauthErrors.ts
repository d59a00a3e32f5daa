// Texts for the `error` query of the OAuth return and the sign-in page.
import { english, type Translate } from './errorMessage';
import { AUTH_TEXTS, type AuthTextKey } from './texts';

export const LOGIN_FAILED_TEXT = AUTH_TEXTS['oauth.failed'];
export const NO_TOKEN_TEXT = AUTH_TEXTS['oauth.noToken'];

export function oauthErrorText(code: string, tr: Translate = english): string {
  const key = `oauth.error.${code}`;
  return Object.prototype.hasOwnProperty.call(AUTH_TEXTS, key) ? tr(key as AuthTextKey) : tr('oauth.failed');
}
