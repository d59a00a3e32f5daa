// Interface languages and text namespaces. The default language has no address prefix.
export const LANGUAGES = ['en', 'ru', 'zh', 'ja', 'ko', 'pt-BR'] as const;
export type Language = (typeof LANGUAGES)[number];

export const DEFAULT_LANGUAGE: Language = 'en';

export const LANGUAGE_NAMES: Record<Language, string> = {
  en: 'English',
  ru: 'Русский',
  zh: '中文',
  ja: '日本語',
  ko: '한국어',
  'pt-BR': 'Português (BR)',
};

export const NAMESPACES = [
  'activity',
  'auth',
  'comments',
  'common',
  'company',
  'enterprise',
  'explore',
  'exports',
  'game',
  'gameChat',
  'genres',
  'home',
  'kit',
  'marketing',
  'marketplace',
  'milestones',
  'nav',
  'numbers',
  'onboarding',
  'planChat',
  'play',
  'publishing',
  'releases',
  'revamp',
  'saved',
  'settings',
  'shell',
  'social',
  'studio',
  'workshop',
] as const;
export type Namespace = (typeof NAMESPACES)[number];

export const DEFAULT_NAMESPACE: Namespace = 'common';
/** Loaded at start. */
export const START_NAMESPACES: readonly Namespace[] = ['common', 'nav'];
/** Loaded with every route's own namespaces. */
export const ALWAYS_NAMESPACES: readonly Namespace[] = ['common', 'nav', 'auth'];

export function isLanguage(value: unknown): value is Language {
  return typeof value === 'string' && (LANGUAGES as readonly string[]).includes(value);
}
