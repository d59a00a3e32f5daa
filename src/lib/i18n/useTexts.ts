// Texts of one namespace with their English defaults: the locale file wins key by key,
// then the English file, then the default carried in code. Before i18n has started
// (unit renders, a failed boot preload) the defaults are filled in here.
import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';

export type TextVars = Record<string, string | number>;

/** Fills {{name}} placeholders the way i18next does. */
export function fillText(text: string, vars?: TextVars): string {
  if (!vars) return text;
  return text.replace(/\{\{\s*(\w+)\s*\}\}/g, (whole, name: string) => (name in vars ? String(vars[name]) : whole));
}

export function useTexts<K extends string>(
  namespace: string,
  defaults: Record<K, string>,
  options: { suspense?: boolean } = {},
): (key: K, vars?: TextVars) => string {
  const { t, ready } = useTranslation(namespace, { useSuspense: options.suspense ?? true });
  return useCallback(
    (key: K, vars?: TextVars) => (ready ? t(key, { ...vars, defaultValue: defaults[key] }) : fillText(defaults[key], vars)),
    [t, ready, defaults],
  );
}
