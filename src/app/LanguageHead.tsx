// What the language route does besides choosing the page: it switches the interface to
// the address's language, marks the document with it and writes the canonical and
// alternate-language links of the page into the head.
import { useEffect } from 'react';
import { useLocation } from 'react-router-dom';
import { getI18n } from 'react-i18next';
import { readVanityBoot } from '../auth/vanityBridge';
import { headLinks } from '../lib/i18n/alternates';
import type { i18n as I18n } from 'i18next';
import { DEFAULT_LANGUAGE, isLanguage, type Language } from '../lib/i18n/languages';
import { splitLanguagePath } from '../lib/i18n/paths';

/** The language the interface is showing: the i18n instance's, English before it starts. */
function shownLanguage(i18n: I18n | undefined): Language {
  const current = i18n?.resolvedLanguage ?? i18n?.language;
  return isLanguage(current) ? current : DEFAULT_LANGUAGE;
}

/**
 * Switches to the route's language when it differs (the detector stores the choice) and
 * marks the document with the language of the page shown: the route's, or on an address
 * without a language the one detected, following every later change.
 */
export function useRouteLanguage(language: Language | undefined): void {
  useEffect(() => {
    const i18n = getI18n() as I18n | undefined;
    const mark = () => {
      document.documentElement.lang = language ?? shownLanguage(i18n);
    };
    mark();
    if (language && i18n?.isInitialized && i18n.language !== language) void i18n.changeLanguage(language);
    i18n?.on?.('languageChanged', mark);
    return () => i18n?.off?.('languageChanged', mark);
  }, [language]);
}

const isBare = (rest: string) => rest === '/bare' || rest.startsWith('/bare/');

/** The canonical and alternate links of the current page; none on /bare or a game's own domain. */
export function LanguageHeadLinks() {
  const { pathname } = useLocation();
  const { language, rest } = splitLanguagePath(pathname);
  if (isBare(rest) || readVanityBoot() !== null) return null;
  // Written out rather than `location.origin`, which is "null" under the desktop
  // program's own scheme.
  const origin = `${window.location.protocol}//${window.location.host}`;
  const { canonical, alternates } = headLinks(origin, rest, language);
  // React hoists these into the document head and removes them with the route.
  return (
    <>
      <link rel="canonical" href={canonical} />
      {alternates.map((a) => (
        <link key={a.hreflang} rel="alternate" hrefLang={a.hreflang} href={a.href} />
      ))}
    </>
  );
}
