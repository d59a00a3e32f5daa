// Semantic names that telemetry reads from data-sem: 2 to 4 dot-separated parts of
// lower-case letters, digits and "_", each starting with a letter.
const SEM = /^[a-z][a-z0-9_]*(\.[a-z][a-z0-9_]*){1,3}$/;

export function isSemName(name: string | undefined | null): name is string {
  return typeof name === 'string' && SEM.test(name);
}

/** Normalises free text into one name part ("Close Button" -> "close_button"). */
export function semPart(text: string): string {
  const part = text
    .toLowerCase()
    .replace(/[^a-z0-9_]+/g, '_')
    .replace(/^_+|_+$/g, '');
  return /^[a-z]/.test(part) ? part : `x${part}`;
}

/** A derived name: the base and one more part, kept within four parts. */
export function deriveSem(base: string | undefined, sub: string): string | undefined {
  if (!isSemName(base)) return undefined;
  const parts = base.split('.');
  const next = [...parts.slice(0, 3), semPart(sub)].join('.');
  return isSemName(next) ? next : undefined;
}

export interface SemProps {
  sem?: string;
  semContent?: boolean;
}

/** The attributes for a component's root; a malformed name is dropped. */
export function semAttributes(sem?: string, semContent?: boolean): Record<string, string> {
  const attrs: Record<string, string> = {};
  if (isSemName(sem)) attrs['data-sem'] = sem;
  if (semContent) attrs['data-sem-content'] = '';
  return attrs;
}
