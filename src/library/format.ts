// Small number and time forms of the library, saved, profile and activity views, in the
// interface language.
const safeLocale = (language: string | undefined) => {
  try {
    return Intl.NumberFormat.supportedLocalesOf([language ?? 'en']).length ? (language ?? 'en') : 'en';
  } catch {
    return 'en';
  }
};

/** "3 days ago", "in 2 hours": the nearest whole unit of the distance from now. */
export function relativeTime(iso: string | null | undefined, language?: string, now = Date.now()): string {
  const t = Date.parse(iso ?? '');
  if (!Number.isFinite(t)) return '';
  const seconds = Math.round((t - now) / 1000);
  const units: [Intl.RelativeTimeFormatUnit, number][] = [
    ['year', 31_536_000],
    ['month', 2_592_000],
    ['week', 604_800],
    ['day', 86_400],
    ['hour', 3600],
    ['minute', 60],
  ];
  const rtf = new Intl.RelativeTimeFormat(safeLocale(language), { numeric: 'auto' });
  for (const [unit, size] of units) if (Math.abs(seconds) >= size) return rtf.format(Math.trunc(seconds / size), unit);
  return rtf.format(0, 'minute');
}

/** Counts of 10000 and more in the compact form, others written in full. */
export function countText(n: number, language?: string): string {
  const value = Number.isFinite(n) ? n : 0;
  return new Intl.NumberFormat(
    safeLocale(language),
    Math.abs(value) >= 10_000 ? { notation: 'compact', maximumSignificantDigits: 3 } : {},
  ).format(value);
}

/** "1 h 5 min", "12 min", "40 s": a play time. */
export function durationText(totalSeconds: number, language?: string): string {
  const s = Math.max(0, Math.round(totalSeconds));
  const locale = safeLocale(language);
  const unit = (value: number, u: 'hour' | 'minute' | 'second') =>
    new Intl.NumberFormat(locale, { style: 'unit', unit: u, unitDisplay: 'narrow' }).format(value);
  if (s >= 3600) return `${unit(Math.floor(s / 3600), 'hour')} ${unit(Math.floor((s % 3600) / 60), 'minute')}`;
  if (s >= 60) return unit(Math.floor(s / 60), 'minute');
  return unit(s, 'second');
}

/** "June 2026": a month and year. */
export function monthYear(iso: string | null | undefined, language?: string): string {
  const t = Date.parse(iso ?? '');
  if (!Number.isFinite(t)) return '';
  return new Intl.DateTimeFormat(safeLocale(language), { month: 'long', year: 'numeric' }).format(t);
}
