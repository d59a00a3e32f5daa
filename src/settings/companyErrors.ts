// A failed company request as words: the company's text for a known error code, else
// the general one.
import { bodyOf } from '../lib/api/errors';
import { companyErrorCode } from './companyRoles';
import type { CompanyT } from './texts';

export function companyErrorText(t: CompanyT, error: unknown): string {
  const code = companyErrorCode(bodyOf(error));
  return code ? t(`error.${code}`) : t('error.somethingWrong');
}

export const errorCodeOf = (error: unknown): string | null => {
  const body = bodyOf(error);
  return typeof body.error === 'string' ? body.error : typeof body.code === 'string' ? body.code : null;
};
