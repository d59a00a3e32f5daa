// The language is the optional first segment of the address; the default language
// has none. These helpers split, add and carry that prefix.
import { DEFAULT_LANGUAGE, isLanguage, type Language } from './languages';

/** A language segment at the start of a path ("/ru", "/pt-BR"); used to strip it. */
export const LANGUAGE_SEGMENT_PATTERN = /^\/[a-z]{2}(?:-[A-Z]{2})?(?=\/|$)/;

export interface SplitPath {
  language: Language;
  /** The path without the language segment; "/" at least. */
  rest: string;
}

export function splitLanguagePath(path: string): SplitPath {
  const first = path.split('/')[1];
  if (path.startsWith('/') && isLanguage(first)) {
    return { language: first, rest: path.slice(first.length + 1) || '/' };
  }
  return { language: DEFAULT_LANGUAGE, rest: path || '/' };
}

export function languagePrefix(language: string | null | undefined): string {
  return !language || language === DEFAULT_LANGUAGE ? '' : `/${language}`;
}

export interface LocationLike {
  pathname?: string;
  search?: string;
  hash?: string;
  [key: string]: unknown;
}

/** Puts a target under the language's prefix; outside links, hashes and mail stay. */
export function localizeTarget<T extends string | LocationLike>(target: T, language: string | null | undefined): T {
  const prefix = languagePrefix(language);
  if (typeof target === 'string') {
    if (target.startsWith('http') || target.startsWith('#') || target.startsWith('mailto:')) return target;
    if (!target.startsWith('/')) return target;
    return (target === '/' && prefix ? prefix : prefix + target) as T;
  }
  if (target && typeof target === 'object' && typeof target.pathname === 'string' && target.pathname.startsWith('/')) {
    const pathname = target.pathname === '/' && prefix ? prefix : prefix + target.pathname;
    return { ...target, pathname } as T;
  }
  return target;
}

/** The same page under another language: prefix swapped, query and hash kept. */
export function pathInLanguage(location: { pathname: string; search?: string; hash?: string }, language: Language): string {
  const { rest } = splitLanguagePath(location.pathname);
  const prefix = languagePrefix(language);
  const path = rest === '/' && prefix ? prefix : prefix + rest;
  return `${path}${location.search ?? ''}${location.hash ?? ''}`;
}
