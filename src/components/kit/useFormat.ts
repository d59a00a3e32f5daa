// The kit's formats for the interface language: every page writes counts, money,
// durations and times through this one hook, so they read alike everywhere.
import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { FORMAT_TEXTS, formatsFor, type Format, type FormatTranslate } from '../../lib/format/formats';

export type { Format, Change } from '../../lib/format/formats';

/** The current language: the resolved one, else the requested one, else "en". */
export function useFormatLanguage(): string {
  const { i18n } = useTranslation('kit', { useSuspense: false });
  return i18n?.resolvedLanguage || i18n?.language || 'en';
}

export function useFormat(): Format {
  // `t` changes when the language or the loaded namespace does: the texts are read again then.
  const { t, i18n } = useTranslation('kit', { useSuspense: false });
  const language = i18n?.resolvedLanguage || i18n?.language || 'en';
  return useMemo(() => {
    const translate: FormatTranslate = (key, vars) => t(key, { ...vars, defaultValue: FORMAT_TEXTS[key] }) as string;
    return formatsFor(translate, language);
  }, [t, language]);
}
