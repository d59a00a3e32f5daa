// The user picks a language: remember it and load the same page under the new prefix
// as a new document, so every text and head tag is rebuilt in that language.
import type { i18n as I18n } from 'i18next';
import { localStore, type SafeStorage } from '../storage/safeStorage';
import { StorageKey } from '../storage/storageKeys';
import { DEFAULT_LANGUAGE, type Language } from './languages';
import { pathInLanguage, splitLanguagePath } from './paths';

export interface ChooseDeps {
  i18n?: Pick<I18n, 'changeLanguage'>;
  storage?: SafeStorage;
  location?: { pathname: string; search: string; hash: string };
  assign?: (url: string) => void;
}

export async function chooseLanguage(language: Language, deps: ChooseDeps = {}): Promise<string> {
  const storage = deps.storage ?? localStore;
  const where = deps.location ?? window.location;
  await deps.i18n?.changeLanguage(language);
  storage.set(StorageKey.language, language);
  storage.set(StorageKey.languagePicked, language);
  const target = pathInLanguage(where, language);
  (deps.assign ?? ((url: string) => window.location.assign(url)))(target);
  return target;
}

/** Whether a game frame is told that its locale was chosen rather than assumed. */
export function localeWasChosen(pathname: string, current: string, picked: string | null): boolean {
  if (splitLanguagePath(pathname).language !== DEFAULT_LANGUAGE) return true;
  return current === DEFAULT_LANGUAGE && picked === DEFAULT_LANGUAGE;
}
