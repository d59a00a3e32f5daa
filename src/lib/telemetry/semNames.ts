// Helpers for pages that name their parts for the semantic tracker.
import { isSemName } from './sem';

/**
 * The base name with a variant suffix ("studio.tab" + "code" -> "studio.tab.code"),
 * only for values the caller allows: free values (ids, typed text) would split one
 * control into countless names.
 */
export function semVariant(base: string, value: string | null | undefined, allowed: readonly string[]): string {
  if (value == null || !allowed.includes(value)) return base;
  const named = `${base}.${value}`;
  return isSemName(named) ? named : base;
}

/** The attribute that names a screen; a malformed name gives nothing. */
export function semScreen(name: string): Record<string, string> {
  return isSemName(name) ? { 'data-sem-screen': name } : {};
}
