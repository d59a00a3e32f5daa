// Release notes as the inline editor keeps them: up to three short lines.
export const NOTE_LINES = 3;

/** The lines worth saving: trimmed, empty ones dropped, at most three. */
export const cleanNotes = (lines: readonly string[]): string[] =>
  lines
    .map((l) => l.trim())
    .filter(Boolean)
    .slice(0, NOTE_LINES);

/** Enter saves only a change that leaves something to show. */
export function notesToSave(draft: readonly string[], old: readonly string[]): string[] | null {
  const next = cleanNotes(draft);
  if (!next.length) return null;
  return next.length === old.length && next.every((l, i) => l === old[i]) ? null : next;
}
