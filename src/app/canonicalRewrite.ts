// The router state that marks a navigation as a page correcting its own address (same
// page, canonical path): the route outlet keeps the page mounted through it.
const MARK = 'korvel:canonicalRewrite';

export function withCanonicalRewrite(state: unknown): Record<string, unknown> {
  return { ...(typeof state === 'object' && state !== null ? (state as Record<string, unknown>) : {}), [MARK]: true };
}

export function isCanonicalRewrite(state: unknown): boolean {
  return typeof state === 'object' && state !== null && (state as Record<string, unknown>)[MARK] === true;
}
