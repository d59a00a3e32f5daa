// When the sync token is refreshed: at 80 % of its remaining lifetime, never sooner
// than a minute, and after 15 minutes when the server gave no expiry.
const MIN_DELAY_MS = 60_000;
const DEFAULT_LIFETIME_MS = 15 * 60_000;

/** Milliseconds since the epoch of an expiry given in seconds (or as a date text). */
export function expiryMs(expiresAt: number | string | null | undefined): number | null {
  if (typeof expiresAt === 'number' && Number.isFinite(expiresAt)) return expiresAt * 1000;
  if (typeof expiresAt === 'string' && expiresAt.trim() !== '') {
    const asNumber = Number(expiresAt);
    if (Number.isFinite(asNumber)) return asNumber * 1000;
    const parsed = Date.parse(expiresAt);
    return Number.isNaN(parsed) ? null : parsed;
  }
  return null;
}

export function refreshDelayMs(expiresAt: number | string | null | undefined, now: number): number {
  const expiry = expiryMs(expiresAt);
  const left = expiry === null ? DEFAULT_LIFETIME_MS : expiry - now;
  return Math.max(MIN_DELAY_MS, 0.8 * left);
}
