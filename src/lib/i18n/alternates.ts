// Which languages a page exists in, and the canonical and alternate addresses the
// language route writes into the head.
import { DEFAULT_LANGUAGE, LANGUAGES, type Language } from './languages';
import { languagePrefix } from './paths';

const OCCASION_LANGUAGES: Record<string, readonly Language[]> = {
  '/play/games-to-play-when-bored': ['en', 'ru', 'ja', 'ko', 'pt-BR'],
  '/play/chromebook-games': ['en', 'ja', 'ko', 'pt-BR'],
  '/play/free-games-no-download': ['en', 'ru', 'ja', 'ko', 'pt-BR'],
  '/play/games-without-ads': ['en', 'ru', 'ja', 'ko', 'pt-BR'],
};

const trimSlash = (path: string) => (path.length > 1 ? path.replace(/\/+$/, '') : path);

/** Languages a page (path without language prefix) exists in. */
export function pageLanguages(rest: string): readonly Language[] {
  const path = trimSlash(rest);
  if (path === '/register' || /^\/game\/[^/]+$/.test(path)) return [DEFAULT_LANGUAGE];
  return OCCASION_LANGUAGES[path] ?? LANGUAGES;
}

const under = (language: Language, rest: string) => {
  const prefix = languagePrefix(language);
  return rest === '/' && prefix ? prefix : prefix + rest;
};

export interface HeadLinks {
  canonical: string;
  alternates: Array<{ hreflang: string; href: string }>;
}

/** Canonical and alternate addresses for a page shown in `language` on `origin`. */
export function headLinks(origin: string, rest: string, language: Language): HeadLinks {
  const languages = pageLanguages(rest);
  const shownIn = languages.includes(language) ? language : DEFAULT_LANGUAGE;
  const canonical = origin + under(shownIn, rest);
  if (languages.length < 2) return { canonical, alternates: [] };
  const alternates: HeadLinks['alternates'] = languages.map((l) => ({ hreflang: l, href: origin + under(l, rest) }));
  alternates.push({ hreflang: 'x-default', href: origin + under(DEFAULT_LANGUAGE, rest) });
  return { canonical, alternates };
}
