// Sizes and paging of My uploads.

const STEPS = ['B', 'KB', 'MB', 'GB'];
export const DEFAULT_LIMIT_BYTES = 5 * 1024 ** 3;
export const PAGE_SIZE = 50;

/** B, KB, MB, GB in steps of 1024; one decimal for GB and for values under 10 (KB and up). */
export function formatBytes(bytes: number): string {
  let value = Math.max(0, bytes);
  let step = 0;
  while (value >= 1024 && step < STEPS.length - 1) {
    value /= 1024;
    step++;
  }
  if (step === 0) return `${Math.round(value)} B`;
  const decimals = step === 3 || value < 10 ? 1 : 0;
  return `${value.toFixed(decimals)} ${STEPS[step]}`;
}

/** Percentage of the limit, capped at 100. */
export const usedPercent = (used: number, limit: number) => (limit > 0 ? Math.min(100, (used / limit) * 100) : 100);

/** The offset of the next page, or undefined when everything is loaded. */
export function nextOffset(pages: readonly { results: unknown[]; count: number }[]): number | undefined {
  const loaded = pages.reduce((n, p) => n + p.results.length, 0);
  const last = pages.at(-1);
  if (!last || last.results.length === 0 || loaded >= last.count) return undefined;
  return loaded;
}
