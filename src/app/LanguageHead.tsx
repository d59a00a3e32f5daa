// What the language route does besides choosing the page: it switches the interface to
// the address's language, marks the document with it and writes the canonical and
// alternate-language links of the page into the head.
import { useEffect } from 'react';
import { useLocation } from 'react-router-dom';
import { getI18n } from 'react-i18next';
import { readVanityBoot } from '../auth/vanityBridge';
import { useCanonicalOwned } from '../lib/head/canonicalOwner';
import { headLinks } from '../lib/i18n/alternates';
import type { Language } from '../lib/i18n/languages';
import { splitLanguagePath } from '../lib/i18n/paths';

/** Switches to the route's language when it differs (the detector stores the choice). */
export function useRouteLanguage(language: Language | undefined): void {
  useEffect(() => {
    if (!language) return;
    document.documentElement.lang = language;
    const i18n = getI18n();
    if (i18n?.isInitialized && i18n.language !== language) void i18n.changeLanguage(language);
  }, [language]);
}

const isBare = (rest: string) => rest === '/bare' || rest.startsWith('/bare/');

/** The canonical and alternate links of the current page; none on /bare or a game's own domain. */
export function LanguageHeadLinks() {
  const { pathname } = useLocation();
  const ownCanonical = useCanonicalOwned();
  const { language, rest } = splitLanguagePath(pathname);
  if (isBare(rest) || readVanityBoot() !== null) return null;
  // Written out rather than `location.origin`, which is "null" under the desktop
  // program's own scheme.
  const origin = `${window.location.protocol}//${window.location.host}`;
  const { canonical, alternates } = headLinks(origin, rest, language);
  // React hoists these into the document head and removes them with the route.
  return (
    <>
      {!ownCanonical && <link rel="canonical" href={canonical} />}
      {alternates.map((a) => (
        <link key={a.hreflang} rel="alternate" hrefLang={a.hreflang} href={a.href} />
      ))}
    </>
  );
}
