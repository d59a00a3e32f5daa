// The time beside an answer: "just now" under a minute, then the narrow relative form in
// minutes, hours, days (under 7) or weeks (under 5), else the local date. The formatters
// are made once per language: a long chat draws this for every answer it mounts.
const relativeFormats = new Map<string, Intl.RelativeTimeFormat>();
const dateFormats = new Map<string, Intl.DateTimeFormat>();

function formatter<F>(cache: Map<string, F>, locale: string, make: (locale: string) => F): F {
  let f = cache.get(locale);
  if (!f) {
    try {
      f = make(locale);
    } catch {
      f = make('en');
    }
    cache.set(locale, f);
  }
  return f;
}

export function relativeTime(iso: string, now: number, locale: string, justNow: string): string {
  const then = Date.parse(iso);
  if (!Number.isFinite(then)) return '';
  const sec = Math.max(0, (now - then) / 1000);
  if (sec < 60) return justNow;
  const rtf = formatter(relativeFormats, locale, (l) => new Intl.RelativeTimeFormat(l, { style: 'narrow', numeric: 'always' }));
  const min = Math.floor(sec / 60);
  if (min < 60) return rtf.format(-min, 'minute');
  const hours = Math.floor(min / 60);
  if (hours < 24) return rtf.format(-hours, 'hour');
  const days = Math.floor(hours / 24);
  if (days < 7) return rtf.format(-days, 'day');
  const weeks = Math.floor(days / 7);
  if (weeks < 5) return rtf.format(-weeks, 'week');
  return formatter(dateFormats, locale, (l) => new Intl.DateTimeFormat(l)).format(then);
}
