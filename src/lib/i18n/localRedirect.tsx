// Route targets under the current address's language prefix.
import { Navigate, useLocation } from 'react-router-dom';
import { languagePrefix, splitLanguagePath } from './paths';

export function useLanguagePrefix(): string {
  const { pathname } = useLocation();
  return languagePrefix(splitLanguagePath(pathname).language);
}

/** A redirect that replaces the entry and keeps the language prefix. */
export function LocalRedirect({ to, state }: { to: string; state?: unknown }) {
  const prefix = useLanguagePrefix();
  const target = to === '/' && prefix ? prefix : prefix + to;
  return <Navigate to={target} replace state={state} />;
}
