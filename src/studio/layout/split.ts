// The split between chat and preview: the chat's share of the width, kept in bounds
// and remembered; and the clamp of the resizable side columns.

export const DEFAULT_CHAT_RATIO = 0.275;
export const MIN_CHAT_RATIO = 0.24;
export const MAX_CHAT_RATIO = 0.75;
/** What an open manage pane keeps beside the chat. */
export const MANAGE_RESERVE_PX = 460;
export const CHAT_RATIO_KEY = 'drevik_studio_chat_ratio';
export const PHONE_MAX_WIDTH = 768;

export function clampRatio(ratio: number, width: number, reservePx: number): number {
  const upper = width > 0 ? Math.min(MAX_CHAT_RATIO, (width - reservePx) / width) : MAX_CHAT_RATIO;
  const value = Number.isFinite(ratio) ? ratio : DEFAULT_CHAT_RATIO;
  return Math.max(MIN_CHAT_RATIO, Math.min(Math.max(upper, MIN_CHAT_RATIO), value));
}

/** The ratio for a pointer at x over a split starting at `left`. */
export function ratioAt(x: number, left: number, width: number, reservePx: number): number {
  if (width <= 0) return DEFAULT_CHAT_RATIO;
  return clampRatio((x - left) / width, width, reservePx);
}

/** What the split's handle announces: the chat's share and its bounds, in whole percent. */
export function separatorValues(ratio: number): { now: number; min: number; max: number } {
  return { now: Math.round(ratio * 100), min: Math.round(MIN_CHAT_RATIO * 100), max: Math.round(MAX_CHAT_RATIO * 100) };
}

/** The ratio after an arrow key on the handle (2 % a press), or null for another key. */
export function ratioAfterKey(key: string, ratio: number, width: number, reservePx: number): number | null {
  const step = key === 'ArrowLeft' ? -0.02 : key === 'ArrowRight' ? 0.02 : null;
  return step === null ? null : clampRatio(ratio + step, width, reservePx);
}

/** The stored ratio, or the default when none or no number is stored. */
export function storedRatio(raw: string | null): number {
  if (raw === null || raw.trim() === '') return DEFAULT_CHAT_RATIO;
  const n = Number(raw);
  return Number.isFinite(n) ? Math.max(MIN_CHAT_RATIO, Math.min(MAX_CHAT_RATIO, n)) : DEFAULT_CHAT_RATIO;
}

/** The chat column's CSS width; an open manage pane keeps its reserve. */
export function chatWidthCss(ratio: number, manageOpen: boolean): string {
  const share = `${(ratio * 100).toFixed(2)}%`;
  return manageOpen ? `min(${share}, calc(100% - ${MANAGE_RESERVE_PX}px))` : share;
}

export const clampPx = (px: number, min: number, max: number) => Math.max(min, Math.min(max, px));

/** A stored width clamped to its bounds, or the clamped default. */
export function initialWidth(raw: string | null, defaultPx: number, minPx: number, maxPx: number): number {
  const n = raw === null || raw.trim() === '' ? NaN : Number(raw);
  return clampPx(Number.isFinite(n) ? n : defaultPx, minPx, maxPx);
}
