// Quick open: which files it offers and how a query ranks them.
import { isHiddenFromLists } from '../../lib/syncRules';

export const QUICK_OPEN_LIMIT = 50;
const RECENT_ENOUGH = 8;

/** The score of one path for a lower-cased query; null leaves the path out. */
export function scorePath(path: string, query: string): number | null {
  const lower = path.toLowerCase();
  const base = lower.slice(lower.lastIndexOf('/') + 1);
  const length = path.length;
  if (base === query || lower === query) return 10_000;
  if (base.startsWith(query)) return 5_000 - length;
  if (lower.startsWith(query)) return 4_000 - length;
  const inBase = base.indexOf(query);
  if (inBase >= 0) return 3_000 - inBase - length;
  const inPath = lower.indexOf(query);
  if (inPath >= 0) return 2_000 - inPath - length;
  let at = 0;
  for (const ch of query) {
    at = lower.indexOf(ch, at);
    if (at < 0) return null;
    at += 1;
  }
  return 1_000 - length;
}

export function quickOpenCandidates(paths: readonly string[]): string[] {
  return paths.filter((p) => !isHiddenFromLists(p));
}

/** The rows for a query: recent files first when it is empty, else the best scores. */
export function rankPaths(candidates: readonly string[], rawQuery: string, recent: readonly string[]): string[] {
  const query = rawQuery.trim().toLowerCase();
  if (!query) {
    const present = new Set(candidates);
    const rows = recent.filter((p) => present.has(p)).slice(0, QUICK_OPEN_LIMIT);
    if (rows.length < RECENT_ENOUGH) {
      const shown = new Set(rows);
      for (const p of candidates) {
        if (rows.length >= QUICK_OPEN_LIMIT) break;
        if (!shown.has(p)) rows.push(p);
      }
    }
    return rows;
  }
  const scored: Array<{ path: string; score: number; index: number }> = [];
  candidates.forEach((path, index) => {
    const score = scorePath(path, query);
    if (score !== null) scored.push({ path, score, index });
  });
  scored.sort((a, b) => b.score - a.score || a.index - b.index);
  return scored.slice(0, QUICK_OPEN_LIMIT).map((s) => s.path);
}
