// The i18next instance: six languages, English as the key-by-key fallback, namespaces
// fetched on demand from /locales with their content version.
import i18next, { type i18n as I18n } from 'i18next';
import HttpBackend from 'i18next-http-backend';
import { initReactI18next } from 'react-i18next';
import { localStore, type SafeStorage } from '../storage/safeStorage';
import { createLanguageDetector } from './detect';
import { ALWAYS_NAMESPACES, DEFAULT_LANGUAGE, DEFAULT_NAMESPACE, LANGUAGES, START_NAMESPACES } from './languages';
import { localeLoadPath } from './versions';

export interface I18nOptions {
  instance?: I18n;
  storage?: SafeStorage;
  pathname?: () => string;
  /** Replaces the HTTP back end (tests). */
  backend?: unknown;
  /** Namespaces loaded with the start ones, in the same round of requests. */
  namespaces?: readonly string[];
}

let started: Promise<I18n> | null = null;

export function createI18n(options: I18nOptions = {}): Promise<I18n> {
  const instance = options.instance ?? i18next.createInstance();
  instance.use((options.backend ?? HttpBackend) as typeof HttpBackend);
  instance.use(createLanguageDetector(options.storage ?? localStore, options.pathname));
  instance.use(initReactI18next);
  return instance
    .init({
      fallbackLng: DEFAULT_LANGUAGE,
      supportedLngs: [...LANGUAGES],
      nonExplicitSupportedLngs: false,
      load: 'currentOnly',
      defaultNS: DEFAULT_NAMESPACE,
      fallbackNS: false,
      ns: [...new Set([...START_NAMESPACES, ...(options.namespaces ?? [])])],
      partialBundledLanguages: true,
      interpolation: { escapeValue: false },
      react: { useSuspense: true },
      returnNull: false,
      // Ask for the start namespaces at once rather than on the next timer turn, which
      // comes late while the application module compiles, and all in one round (the
      // browser's own connection limit still applies).
      initAsync: false,
      maxParallelReads: 64,
      backend: {
        loadPath: (languages: string[], namespaces: string[]) => localeLoadPath(languages[0], namespaces[0]),
      },
    })
    .then(() => instance);
}

/** The page's one i18n instance, started once. */
export function startI18n(options: I18nOptions = {}): Promise<I18n> {
  started ??= createI18n({ instance: i18next, ...options });
  return started;
}

/** Loads a route's namespaces together with those every route needs. */
export function loadRouteNamespaces(instance: I18n, namespaces: readonly string[]): Promise<void> {
  return instance.loadNamespaces([...new Set([...ALWAYS_NAMESPACES, ...namespaces])]);
}
