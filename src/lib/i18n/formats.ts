// Number and date forms that depend on the interface language.
const supportCache = new Map<string, boolean>();

function platformSupports(language: string): boolean {
  let ok = supportCache.get(language);
  if (ok === undefined) {
    try {
      ok = Intl.NumberFormat.supportedLocalesOf([language]).length > 0;
    } catch {
      ok = false;
    }
    supportCache.set(language, ok);
  }
  return ok;
}

const localeFor = (language?: string | null) => (language && platformSupports(language) ? language : 'en');

/** n with the language's digit grouping (0 when missing). */
export function formatCount(n: number | null | undefined, language?: string | null): string {
  const value = typeof n === 'number' && Number.isFinite(n) ? n : 0;
  return new Intl.NumberFormat(localeFor(language)).format(value);
}

/** A date in the language, by default short month and day; undefined when unparsable. */
export function formatShortDate(
  iso: string | null | undefined,
  language?: string | null,
  options: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric' },
): string | undefined {
  if (!iso) return undefined;
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return undefined;
  return new Intl.DateTimeFormat(localeFor(language), options).format(date);
}

export function isEnglish(language: string | null | undefined): boolean {
  return !language || language === 'en' || language.startsWith('en-');
}

const oneDecimal = (x: number) => {
  const rounded = Math.round(x * 10) / 10;
  return String(rounded).replace(/\.0$/, '');
};

/** 9,999 · 10K · 12.5K · 1M: the short form of large counts. */
export function compactCount(n: unknown): string {
  if (typeof n !== 'number' || !Number.isFinite(n)) return '0';
  const sign = n < 0 ? '-' : '';
  const abs = Math.abs(n);
  if (abs < 10000) return sign + new Intl.NumberFormat('en').format(Math.trunc(abs));
  const thousands = Math.round((abs / 1000) * 10) / 10;
  if (thousands < 1000) return `${sign}${oneDecimal(abs / 1000)}K`;
  return `${sign}${oneDecimal(abs / 1_000_000)}M`;
}
