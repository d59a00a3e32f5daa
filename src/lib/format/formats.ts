// One way of writing counts, money, durations, relative times, changes and percentages in
// the interface language. Components take these through the kit's `useFormat()`; code
// outside components calls them with the translation function and the language.

/** English texts of the "kit" namespace that the formats fill in. */
export const FORMAT_TEXTS = {
  'duration.seconds': '{{value}} s',
  'duration.minutes': '{{value}} min',
  'duration.hours': '{{value}} h',
  'time.justNow': 'just now',
  'time.minutesAgo': '{{count}} min ago',
  'time.hoursAgo': '{{count}} h ago',
  'time.yesterday': 'yesterday',
  'time.daysAgo': '{{count}} days ago',
  'progress.of': '{{current}} of {{total}}',
  'number.none': '–',
} as const;

export type FormatTextKey = keyof typeof FORMAT_TEXTS;
export type FormatVars = Record<string, string | number>;
/** The translation function of the "kit" namespace (i18next's `t` or a test's stand-in). */
export type FormatTranslate = (key: FormatTextKey, vars?: FormatVars) => string;

const MINUS = '\u2212';
const NONE = FORMAT_TEXTS['number.none'];

// ---- formatter cache: one formatter per language and kind ----

const supported = new Map<string, boolean>();

/** The language when the platform knows it, else "en". */
export function formatLocale(language: string | null | undefined): string {
  if (!language) return 'en';
  let ok = supported.get(language);
  if (ok === undefined) {
    try {
      ok = Intl.NumberFormat.supportedLocalesOf([language]).length > 0;
    } catch {
      ok = false;
    }
    supported.set(language, ok);
  }
  return ok ? language : 'en';
}

const numberFormats = new Map<string, Intl.NumberFormat>();
const dateFormats = new Map<string, Intl.DateTimeFormat>();

function numberFormat(language: string, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  const locale = formatLocale(language);
  const key = `${locale}|${JSON.stringify(options)}`;
  let format = numberFormats.get(key);
  if (!format) {
    format = new Intl.NumberFormat(locale, options);
    numberFormats.set(key, format);
  }
  return format;
}

function dateFormat(language: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const locale = formatLocale(language);
  const key = `${locale}|${JSON.stringify(options)}`;
  let format = dateFormats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, options);
    dateFormats.set(key, format);
  }
  return format;
}

/** Every formatted number shows a true minus sign, not a hyphen. */
const withMinus = (text: string) => text.replace('-', MINUS);

const finite = (n: unknown): n is number => typeof n === 'number' && Number.isFinite(n);

function fmt(language: string, options: Intl.NumberFormatOptions, n: number): string {
  return withMinus(numberFormat(language, options).format(n));
}

// ---- numbers ----

/** Whole number with the language's grouping; anything not finite counts as 0. */
export function formatCount(language: string, n: unknown): string {
  return fmt(language, { maximumFractionDigits: 0 }, finite(n) ? n : 0);
}

const COMPACT_FROM = 10_000;

/** `count` below 10,000, else compact with at most three significant digits (12.3K). */
export function formatCompact(language: string, n: unknown): string {
  const value = finite(n) ? n : 0;
  if (Math.abs(value) < COMPACT_FROM) return formatCount(language, value);
  return fmt(language, { notation: 'compact', maximumSignificantDigits: 3 }, value);
}

/** A number from a number or a text holding one; null when missing or unparsable. */
export function parseAmount(amount: unknown): number | null {
  if (finite(amount)) return amount;
  if (typeof amount !== 'string' || amount.trim() === '') return null;
  const n = Number(amount.trim());
  return Number.isFinite(n) ? n : null;
}

function currencyFormat(language: string, currency: string, extra: Intl.NumberFormatOptions, n: number): string {
  try {
    return fmt(language, { style: 'currency', currency, ...extra }, n);
  } catch {
    // An unknown currency code: the amount with its code rather than a wrong symbol.
    return `${fmt(language, { maximumFractionDigits: 2 }, n)} ${currency}`;
  }
}

/**
 * A money amount with the currency's usual fraction digits. A missing or unparsable
 * amount is "–": showing "$0.00" would state a price or a payout that nobody quoted.
 */
export function formatMoney(t: FormatTranslate, language: string, amount: unknown, currency = 'USD'): string {
  const n = parseAmount(amount);
  if (n === null) return t('number.none');
  return currencyFormat(language, currency, {}, n);
}

/** `money` below 1,000; whole units below 100,000; compact with three significant digits above. */
export function formatMoneyShort(t: FormatTranslate, language: string, amount: unknown, currency = 'USD'): string {
  const n = parseAmount(amount);
  if (n === null) return t('number.none');
  const abs = Math.abs(n);
  if (abs < 1_000) return currencyFormat(language, currency, {}, n);
  if (abs < 100_000) return currencyFormat(language, currency, { minimumFractionDigits: 0, maximumFractionDigits: 0 }, n);
  return currencyFormat(language, currency, { notation: 'compact', maximumSignificantDigits: 3 }, n);
}

/** A fraction as a whole percentage (0.423 gives 42%). */
export function formatPercent(language: string, fraction: unknown): string {
  return fmt(language, { style: 'percent', maximumFractionDigits: 0 }, finite(fraction) ? fraction : 0);
}

/** "{{current}} of {{total}}" with both written as counts. */
export function formatProgress(t: FormatTranslate, language: string, current: unknown, total: unknown): string {
  return t('progress.of', { current: formatCount(language, current), total: formatCount(language, total) });
}

// ---- durations ----

const HOURS_COMPACT_FROM = 100_000;

/** 59 s · 12 min · 1.5 h · 10 h: the shortest honest unit. */
export function formatDuration(t: FormatTranslate, language: string, seconds: unknown): string {
  const s = finite(seconds) && seconds > 0 ? seconds : 0;
  const whole = Math.round(s);
  if (whole < 60) return t('duration.seconds', { value: formatCount(language, whole) });
  const minutes = Math.round(s / 60);
  if (minutes < 60) return t('duration.minutes', { value: formatCount(language, minutes) });
  const hours = s / 3600;
  if (hours < 9.95) {
    const tenth = Math.round(hours * 10) / 10;
    return t('duration.hours', { value: fmt(language, { maximumFractionDigits: 1 }, tenth) });
  }
  const rounded = Math.round(hours);
  const value = rounded >= HOURS_COMPACT_FROM ? formatCompact(language, rounded) : formatCount(language, rounded);
  return t('duration.hours', { value });
}

// ---- times ----

/** Milliseconds of a date, a millisecond count or a date text; null when invalid. */
export function timeOf(time: unknown): number | null {
  if (time instanceof Date) return Number.isNaN(time.getTime()) ? null : time.getTime();
  if (finite(time)) return time;
  if (typeof time === 'string' && time.trim() !== '') {
    const ms = Date.parse(time);
    return Number.isNaN(ms) ? null : ms;
  }
  return null;
}

/** A date with the language's short month and day (other options may be passed); undefined when invalid. */
export function formatDate(
  language: string,
  time: unknown,
  options: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric' },
): string | undefined {
  const ms = timeOf(time);
  if (ms === null) return undefined;
  return dateFormat(language, options).format(ms);
}

const DAY_MS = 86_400_000;

/** Calendar days between two local dates (later minus earlier). */
export function calendarDays(from: number, to: number): number {
  const a = new Date(from);
  const b = new Date(to);
  const dayA = Date.UTC(a.getFullYear(), a.getMonth(), a.getDate());
  const dayB = Date.UTC(b.getFullYear(), b.getMonth(), b.getDate());
  return Math.round((dayB - dayA) / DAY_MS);
}

/** just now · 5 min ago · 3 h ago · yesterday · 4 days ago · the date. Empty for no time. */
export function formatRelative(t: FormatTranslate, language: string, time: unknown, now: unknown = Date.now()): string {
  const at = timeOf(time);
  const nowMs = timeOf(now) ?? Date.now();
  if (at === null) return '';
  const seconds = (nowMs - at) / 1000;
  if (seconds >= -60 && seconds < 45) return t('time.justNow');
  if (seconds >= 45) {
    const minutes = Math.max(1, Math.round(seconds / 60));
    if (minutes < 60) return t('time.minutesAgo', { count: minutes });
    const hours = Math.max(1, Math.round(seconds / 3600));
    const days = calendarDays(at, nowMs);
    if (days === 0 || (days === 1 && seconds < 6 * 3600)) return t('time.hoursAgo', { count: hours });
    if (days === 1) return t('time.yesterday');
    if (days >= 2 && days <= 6) return t('time.daysAgo', { count: days });
  }
  const sameYear = new Date(at).getFullYear() === new Date(nowMs).getFullYear();
  const options: Intl.DateTimeFormatOptions = sameYear
    ? { month: 'short', day: 'numeric' }
    : { month: 'short', day: 'numeric', year: 'numeric' };
  return dateFormat(language, options).format(at);
}

// ---- changes ----

export interface Change {
  text: string;
  direction: 'up' | 'down' | 'flat';
  kind: 'percent' | 'absolute';
}

// Below this base a percentage says more about the small base than about the change.
const PERCENT_BASE = 20;

/** The change from `previous` to `current`: a percentage on a base of 20 or more, else the difference. */
export function formatChange(language: string, current: unknown, previous: unknown): Change | null {
  if (!finite(current) || !finite(previous)) return null;
  const direction = (n: number): Change['direction'] => (n > 0 ? 'up' : n < 0 ? 'down' : 'flat');
  if (previous >= PERCENT_BASE) {
    const ratio = Math.round(((current - previous) / previous) * 100) / 100;
    const text = fmt(language, { style: 'percent', maximumFractionDigits: 0, signDisplay: 'exceptZero' }, ratio);
    return { text, direction: direction(ratio), kind: 'percent' };
  }
  const diff = Math.round(current - previous);
  const text = fmt(language, { maximumFractionDigits: 0, signDisplay: 'exceptZero' }, diff);
  return { text, direction: direction(diff), kind: 'absolute' };
}

// ---- all of them for one language ----

export interface Format {
  language: string;
  count: (n: unknown) => string;
  compact: (n: unknown) => string;
  money: (amount: unknown, currency?: string) => string;
  moneyShort: (amount: unknown, currency?: string) => string;
  duration: (seconds: unknown) => string;
  relative: (time: unknown, now?: unknown) => string;
  change: (current: unknown, previous: unknown) => Change | null;
  progress: (current: unknown, total: unknown) => string;
  percent: (fraction: unknown) => string;
  date: (time: unknown, options?: Intl.DateTimeFormatOptions) => string | undefined;
}

/** The formats of one language, filled with the given translation function. */
export function formatsFor(t: FormatTranslate, language: string): Format {
  return {
    language,
    count: (n) => formatCount(language, n),
    compact: (n) => formatCompact(language, n),
    money: (amount, currency) => formatMoney(t, language, amount, currency),
    moneyShort: (amount, currency) => formatMoneyShort(t, language, amount, currency),
    duration: (seconds) => formatDuration(t, language, seconds),
    relative: (time, now) => formatRelative(t, language, time, now),
    change: (current, previous) => formatChange(language, current, previous),
    progress: (current, total) => formatProgress(t, language, current, total),
    percent: (fraction) => formatPercent(language, fraction),
    date: (time, options) => formatDate(language, time, options),
  };
}

/** The English texts filled in by hand: for code that runs before the texts are loaded. */
export const englishTexts: FormatTranslate = (key, vars) => {
  const text = key === 'time.daysAgo' && vars?.count === 1 ? '{{count}} day ago' : FORMAT_TEXTS[key];
  return vars ? text.replace(/\{\{\s*(\w+)\s*\}\}/g, (whole, name: string) => (name in vars ? String(vars[name]) : whole)) : text;
};

export { NONE as NO_NUMBER };
