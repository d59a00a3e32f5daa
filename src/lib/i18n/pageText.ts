// Texts for code outside React components (toasts raised by plain functions, desktop
// notifications, the updater's state): the page's language once i18n runs, else the
// English carried in code, so a text is never missing.
import { getI18n } from 'react-i18next';
import { fillText, type TextVars } from './useTexts';

export function pageText(namespace: string, key: string, english: string, vars?: TextVars): string {
  const i18n = getI18n();
  if (!i18n?.isInitialized) return fillText(english, vars);
  return String(i18n.t(key, { ...vars, ns: namespace, defaultValue: english }));
}
