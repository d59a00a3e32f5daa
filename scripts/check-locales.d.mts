export interface LocaleProblem {
  language: string;
  namespace: string;
  key: string;
  kind: 'missing' | 'extra' | 'placeholders' | 'not-text' | 'missing-namespace' | 'extra-namespace' | 'missing-language' | 'unreadable';
  detail: string;
}
export const LOCALES_DIR: string;
export const REFERENCE_LANGUAGE: string;
export function pluralCategories(language: string, type?: 'cardinal' | 'ordinal'): { required: Set<string>; allowed: Set<string> };
export function placeholders(text: string): string[];
export function expectedKeys(
  english: Record<string, unknown>,
  language: string,
): Map<string, { required: boolean; source: string; plural: string | null }>;
export function compareNamespace(
  english: Record<string, unknown>,
  translated: Record<string, unknown>,
  language: string,
): Array<Pick<LocaleProblem, 'key' | 'kind' | 'detail'>>;
export function checkLocales(dir?: string, reference?: string): LocaleProblem[];
export function formatProblem(problem: LocaleProblem): string;
