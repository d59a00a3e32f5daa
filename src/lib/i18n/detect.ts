// Which language a page starts in: the address's first segment, then the stored choice.
import type { LanguageDetectorModule } from 'i18next';
import { localStore, type SafeStorage } from '../storage/safeStorage';
import { StorageKey } from '../storage/storageKeys';
import { DEFAULT_LANGUAGE, isLanguage, type Language } from './languages';
import { splitLanguagePath } from './paths';

export function resolveLanguage(pathname: string, stored: string | null | undefined): Language {
  const first = pathname.split('/')[1];
  if (isLanguage(first)) return splitLanguagePath(pathname).language;
  if (isLanguage(stored)) return stored;
  return DEFAULT_LANGUAGE;
}

export function createLanguageDetector(
  storage: SafeStorage = localStore,
  pathname: () => string = () => (typeof location === 'undefined' ? '/' : location.pathname),
): LanguageDetectorModule {
  return {
    type: 'languageDetector',
    init() {},
    detect: () => resolveLanguage(pathname(), storage.get(StorageKey.language)),
    cacheUserLanguage(language: string) {
      if (isLanguage(language)) storage.set(StorageKey.language, language);
    },
  };
}
