// How figures from the server are stated: small numbers as counts rather than shares,
// returns only once a cohort is large enough, sources and devices by their names, and the
// scale of the charts. Pure functions: the pages read their words from here.

export type Period = '7d' | '28d' | '90d' | 'all';
export const PERIODS: readonly Period[] = ['7d', '28d', '90d', 'all'];

export const isPeriod = (v: unknown): v is Period => typeof v === 'string' && (PERIODS as readonly string[]).includes(v);

const DAY_MS = 86_400_000;

/** A game published under 30 days ago (or never) opens on a week; older ones on four. */
export function defaultPeriod(publishedAt: unknown, now = Date.now()): Period {
  const at = typeof publishedAt === 'string' || typeof publishedAt === 'number' ? new Date(publishedAt).getTime() : NaN;
  if (!Number.isFinite(at)) return '7d';
  return now - at < 30 * DAY_MS ? '7d' : '28d';
}

/** A finite number, else 0: the server's figures are read through this. */
export const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export interface Thresholds {
  percent_min: number;
  cell_min: number;
  median_min: number;
  retention_need: { d1: number; d7: number; d30: number };
  typical_min_days: number;
}

export const DEFAULT_THRESHOLDS: Thresholds = {
  percent_min: 20,
  cell_min: 5,
  median_min: 10,
  retention_need: { d1: 30, d7: 50, d30: 100 },
  typical_min_days: 14,
};

/** The server's thresholds over the defaults; a missing or non-finite field keeps its default. */
export function readThresholds(raw: unknown): Thresholds {
  const r = (raw && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
  const pick = (v: unknown, d: number) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : d);
  const need = (r.retention_need && typeof r.retention_need === 'object' ? r.retention_need : {}) as Record<string, unknown>;
  const d = DEFAULT_THRESHOLDS;
  return {
    percent_min: pick(r.percent_min, d.percent_min),
    cell_min: pick(r.cell_min, d.cell_min),
    median_min: pick(r.median_min, d.median_min),
    retention_need: {
      d1: pick(need.d1, d.retention_need.d1),
      d7: pick(need.d7, d.retention_need.d7),
      d30: pick(need.d30, d.retention_need.d30),
    },
    typical_min_days: pick(r.typical_min_days, d.typical_min_days),
  };
}

export type ShareOrStory = { kind: 'none' } | { kind: 'share'; fraction: number } | { kind: 'story'; part: number; total: number };

/** A count out of a total: nothing without a total, a share with enough people behind it, else "part of total". */
export function shareOrStory(count: unknown, total: unknown, min = DEFAULT_THRESHOLDS.percent_min, serverShare?: unknown): ShareOrStory {
  const t = Math.max(0, num(total));
  const c = Math.max(0, num(count));
  if (t === 0) return { kind: 'none' };
  if (t >= min) {
    const given = typeof serverShare === 'number' && Number.isFinite(serverShare) ? serverShare : c / t;
    return { kind: 'share', fraction: Math.min(1, Math.max(0, given)) };
  }
  return { kind: 'story', part: Math.min(c, t), total: t };
}

export type ReturnKey = 'd1' | 'd7' | 'd30';
export type ReturnFigure =
  | { kind: 'rate'; fraction: number; back: number; cohort: number }
  | { kind: 'waiting' }
  | { kind: 'counts'; back: number; cohort: number; more: number; need: number };

/** A return rate when the cohort is large enough; else the counts and how many more new players are needed. */
export function returnFigure(retention: unknown, key: ReturnKey, thresholds: Thresholds = DEFAULT_THRESHOLDS): ReturnFigure {
  const r = (retention && typeof retention === 'object' ? retention : {}) as Record<string, unknown>;
  const cohort = Math.max(0, num(r[`${key}_cohort`]));
  // Returns never go below zero nor above the cohort they came from.
  const back = Math.min(Math.max(0, num(r[`${key}_back`])), cohort);
  const need = thresholds.retention_need[key];
  const value = r[key];
  if (typeof value === 'number' && Number.isFinite(value) && cohort >= need && cohort > 0)
    return { kind: 'rate', fraction: Math.min(1, Math.max(0, value)), back, cohort };
  if (cohort === 0) return { kind: 'waiting' };
  const serverNeed = num(r[`${key}_need`]);
  return { kind: 'counts', back, cohort, more: serverNeed > 0 ? serverNeed : Math.max(0, need - cohort), need };
}

export interface DayRow {
  day: string;
  players?: unknown;
  new_players?: unknown;
  returning_players?: unknown;
  play_seconds?: unknown;
  [key: string]: unknown;
}

/** Anyone played: a total, a headline or any day with players. */
export function hasPlayers(
  numbers: { players_total?: unknown; headline?: { players?: { value?: unknown } }; daily?: readonly DayRow[] } | null,
): boolean {
  if (!numbers) return false;
  if (num(numbers.players_total) > 0) return true;
  if (num(numbers.headline?.players?.value) > 0) return true;
  return (numbers.daily ?? []).some((d) => num(d.players) > 0);
}

/** Sessions on fewer than 7 days: the sessions themselves say more than a chart. */
export function fewDays(daily: readonly DayRow[] | undefined, sessionCount: unknown): boolean {
  if (num(sessionCount) <= 0) return false;
  return (daily ?? []).filter((d) => num(d.players) > 0).length < 7;
}

/** A day of the data (year-month-day) as noon UTC of that date; null when it is not one. */
export function dayTime(day: unknown): number | null {
  if (typeof day !== 'string') return null;
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  if (!m) return null;
  const t = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12);
  return Number.isFinite(t) ? t : null;
}

export const KNOWN_DOMAINS: Readonly<Record<string, string>> = {
  'reddit.com': 'Reddit',
  'x.com': 'X',
  'twitter.com': 'X',
  'youtube.com': 'YouTube',
  'discord.com': 'Discord',
  'discord.gg': 'Discord',
  'tiktok.com': 'TikTok',
  'facebook.com': 'Facebook',
  'instagram.com': 'Instagram',
  'itch.io': 'itch.io',
  'news.ycombinator.com': 'Hacker News',
  'google.com': 'Google',
  'bing.com': 'Bing',
  'duckduckgo.com': 'DuckDuckGo',
};

const SURFACES = ['rail', 'charts', 'storefront', 'search', 'profile', 'categories', 'home', 'play', 'tags', 'activity', 'saved', 'create'];

export type SourceName = { key: string; vars?: Record<string, string> } | { text: string };

/** How a source key is named: a text key (with its values) or a plain name. */
export function sourceName(rawKey: unknown, serverLabel?: unknown): SourceName {
  const key = typeof rawKey === 'string' ? rawKey.trim() : '';
  if (key === '' || key === 'direct' || key === 'unknown') return { key: 'sources.direct' };
  if (key === 'other') return { key: 'sources.other' };
  if (key === 'search') return { key: 'sources.search' };
  if (key === 'vanity') return { key: 'sources.vanity' };
  if (key === 'embed') return { key: 'sources.embed' };
  if (key.startsWith('tag:')) return { key: 'sources.tag', vars: { name: key.slice(4) } };
  if (key.startsWith('korvel:')) {
    const place = key.slice(7);
    return SURFACES.includes(place) ? { key: `sources.korvel.${place}` } : { key: 'sources.korvel.any' };
  }
  const domain = key.toLowerCase().replace(/^www\./, '');
  if (KNOWN_DOMAINS[domain]) return { text: KNOWN_DOMAINS[domain] };
  return { text: typeof serverLabel === 'string' && serverLabel ? serverLabel : key };
}

export type DeviceKey = 'phone' | 'tablet' | 'desktop' | 'other' | 'unknown';
export const deviceKey = (v: unknown): DeviceKey => (v === 'phone' || v === 'tablet' || v === 'desktop' || v === 'other' ? v : 'unknown');

/** A flag from a two-letter code's regional indicator symbols; none for anything else. */
export function countryFlag(code: unknown): string {
  if (typeof code !== 'string' || !/^[A-Za-z]{2}$/.test(code)) return '';
  return String.fromCodePoint(...[...code.toUpperCase()].map((c) => 0x1f1e6 + c.charCodeAt(0) - 65));
}

/** Milliseconds as "1.2 s" from a second up, else "850 ms". */
export function msParts(ms: unknown): { key: 'ms.seconds' | 'ms.millis'; value: number } {
  const v = Math.max(0, num(ms));
  return v >= 1000 ? { key: 'ms.seconds', value: Math.round(v / 100) / 10 } : { key: 'ms.millis', value: Math.round(v) };
}

/** Sentences joined with a space, or without one in Japanese and Chinese. */
export function joinSentences(language: string, sentences: readonly string[]): string {
  const tight = /^(ja|zh)\b/i.test(language);
  return sentences.filter(Boolean).join(tight ? '' : ' ');
}

/** The largest finite value, never below 1: a chart's ceiling before rounding. */
export function chartTop(values: readonly unknown[]): number {
  let top = 1;
  for (const v of values) if (typeof v === 'number' && Number.isFinite(v) && v > top) top = v;
  return top;
}

const STEPS = [1, 1.5, 2, 3, 4, 5, 6, 8, 10];

/** A round ceiling at or above the largest column total: 1, 1.5, 2, 3 ... 10 times a power of ten. */
export function niceCeiling(largest: unknown): number {
  const v = num(largest);
  if (v <= 1) return 1;
  const power = 10 ** Math.floor(Math.log10(v));
  for (const s of STEPS) if (s * power >= v) return s * power;
  return 10 * power;
}

/** Column totals of stacked series: non-finite and negative values count as 0. */
export function columnTotals(series: readonly (readonly unknown[])[]): number[] {
  const n = Math.max(0, ...series.map((s) => s.length));
  const totals: number[] = new Array(n).fill(0);
  for (const s of series) s.forEach((v, i) => (totals[i] += Math.max(0, num(v))));
  return totals;
}

/** Up to `count` label positions: the first, the last and evenly spaced ones between. */
export function labelIndexes(length: number, count = 4): number[] {
  if (length <= 0) return [];
  if (length <= count) return Array.from({ length }, (_, i) => i);
  const out = new Set<number>();
  for (let k = 0; k < count; k++) out.add(Math.round((k * (length - 1)) / (count - 1)));
  return [...out];
}

/** The width of a bar in a band, and whether bands are too narrow for gaps. */
export function barWidth(band: number): number {
  if (band >= 6) return Math.min(24, Math.max(2, 0.66 * band));
  return Math.max(1, band - 1);
}

export type WeekChange = { key: string; value: number; change?: number };

/** This week's players against last week's, as a sentence key and its values. */
export function weekSentence(players: unknown, previous: unknown): WeekChange {
  const v = Math.max(0, num(players));
  if (v === 0) return { key: 'week.none', value: 0 };
  if (typeof previous !== 'number' || !Number.isFinite(previous)) return { key: 'week.only', value: v };
  const p = Math.max(0, previous);
  if (v > p) return { key: 'week.more', value: v, change: v - p };
  if (v < p) return { key: 'week.fewer', value: v, change: p - v };
  return { key: 'week.same', value: v };
}

/** Per-day players of each game, plus their sum, for the account's chart. */
export function dailyTotals(rows: readonly { day: string; games?: Record<string, unknown> }[]): { day: string; total: number }[] {
  return rows.map((r) => ({ day: r.day, total: Object.values(r.games ?? {}).reduce<number>((a, v) => a + Math.max(0, num(v)), 0) }));
}

/** Answer text: emphasis and code marks removed, split into paragraphs at blank lines. */
export function answerParagraphs(text: unknown): string[] {
  if (typeof text !== 'string') return [];
  const plain = text.replace(/\*\*|__/g, '').replace(/`([^`\n]*)`/g, '$1');
  return plain
    .replace(/\r\n?/g, '\n')
    .split(/\n{2,}/)
    .map((p) => p.trim())
    .filter(Boolean);
}
