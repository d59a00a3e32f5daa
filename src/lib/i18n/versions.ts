// Content versions of the locale files, fixed at build time (scripts/locale-versions.mjs).
import table from './localeVersions.json';

export const FALLBACK_LOCALE_VERSION = 'mx8d2anb';

const versions = table as Record<string, Record<string, string> | undefined>;

export function localeVersion(language: string, namespace: string): string {
  return versions[language]?.[namespace] ?? FALLBACK_LOCALE_VERSION;
}

/** Address of one locale file, on the application's own origin. */
export function localeLoadPath(language: string, namespace: string): string {
  return `/locales/${language}/${namespace}.json?v=${localeVersion(language, namespace)}`;
}
