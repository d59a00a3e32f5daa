// Navigation that keeps the current route's language: a number moves in history, a
// path starting with "/" is put under the current prefix.
import { useCallback } from 'react';
import { useLocation, useNavigate, type NavigateOptions } from 'react-router-dom';
import { localizeTarget, splitLanguagePath } from './paths';

export function useLocaleNavigate() {
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const { language } = splitLanguagePath(pathname);
  return useCallback(
    // Without a data router navigation never waits, so callers get nothing to await.
    (to: string | number, options?: NavigateOptions): void => {
      if (typeof to === 'number') void navigate(to);
      else void navigate(localizeTarget(to, language), options);
    },
    [navigate, language],
  );
}
