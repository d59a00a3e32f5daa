// navigate() that keeps the page's language segment.
import { useCallback } from 'react';
import { useNavigate, type NavigateOptions } from 'react-router-dom';
import { useLanguagePrefix } from './guards';

export function useLocalNavigate(): (to: string, options?: NavigateOptions) => void {
  const navigate = useNavigate();
  const prefix = useLanguagePrefix();
  return useCallback((to: string, options?: NavigateOptions) => navigate(prefix + to, options), [navigate, prefix]);
}
