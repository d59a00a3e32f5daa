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
    (to: string | number, options?: NavigateOptions) => {
      if (typeof to === 'number') return navigate(to);
      return navigate(localizeTarget(to, language), options);
    },
    [navigate, language],
  );
}
