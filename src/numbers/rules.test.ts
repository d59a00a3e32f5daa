import {
  answerParagraphs,
  barWidth,
  chartTop,
  columnTotals,
  countryFlag,
  dailyTotals,
  dayTime,
  defaultPeriod,
  fewDays,
  hasPlayers,
  joinSentences,
  labelIndexes,
  msParts,
  niceCeiling,
  readThresholds,
  returnFigure,
  shareOrStory,
  sourceName,
  weekSentence,
  DEFAULT_THRESHOLDS,
} from './rules';

const NOW = Date.UTC(2026, 5, 1);
const days = (players: unknown[]) => players.map((p, i) => ({ day: `2026-05-${String(i + 1).padStart(2, '0')}`, players: p }));

describe('share or story', () => {
  it.each([
    ['no total says nothing', 5, 0, undefined, { kind: 'none' }],
    ['non-finite total says nothing', 5, NaN, undefined, { kind: 'none' }],
    ['12 of 19 stays a story', 12, 19, undefined, { kind: 'story', part: 12, total: 19 }],
    ['12 of 20 is a share', 12, 20, undefined, { kind: 'share', fraction: 0.6 }],
    ['the server share wins', 12, 20, 0.5, { kind: 'share', fraction: 0.5 }],
    ['a share is clamped to 1', 30, 20, undefined, { kind: 'share', fraction: 1 }],
    ['a negative server share is clamped to 0', 3, 40, -0.2, { kind: 'share', fraction: 0 }],
    ['a story caps its count at the total', 15, 11, undefined, { kind: 'story', part: 11, total: 11 }],
    ['a non-finite count reads as none of them', Infinity, 11, undefined, { kind: 'story', part: 0, total: 11 }],
  ])('%s', (_name, count, total, share, expected) => {
    expect(shareOrStory(count, total, 20, share)).toEqual(expected);
  });
});

describe('returns', () => {
  it.each([
    ['a full cohort shows the rate', { d1: 0.4, d1_back: 12, d1_cohort: 30 }, 'd1', { kind: 'rate', fraction: 0.4, back: 12, cohort: 30 }],
    [
      '29 new players need 1 more',
      { d1: 0.4, d1_back: 12, d1_cohort: 29 },
      'd1',
      { kind: 'counts', back: 12, cohort: 29, more: 1, need: 30 },
    ],
    [
      'the server need wins when above 0',
      { d7: 0.1, d7_back: 2, d7_cohort: 10, d7_need: 7 },
      'd7',
      { kind: 'counts', back: 2, cohort: 10, more: 7, need: 50 },
    ],
    ['an empty cohort waits', { d30: null, d30_cohort: 0 }, 'd30', { kind: 'waiting' }],
    ['nothing at all waits', {}, 'd1', { kind: 'waiting' }],
    [
      'a non-finite rate falls back to counts',
      { d1: NaN, d1_back: 20, d1_cohort: 40 },
      'd1',
      { kind: 'counts', back: 20, cohort: 40, more: 0, need: 30 },
    ],
    [
      'negative returns are clamped at 0',
      { d1: 0.2, d1_back: -4, d1_cohort: 5 },
      'd1',
      { kind: 'counts', back: 0, cohort: 5, more: 25, need: 30 },
    ],
    [
      'returns above the cohort are cut to it',
      { d1: 2, d1_back: 50, d1_cohort: 40 },
      'd1',
      { kind: 'rate', fraction: 1, back: 40, cohort: 40 },
    ],
  ] as const)('%s', (_name, retention, key, expected) => {
    expect(returnFigure(retention, key)).toEqual(expected);
  });

  it('reads thresholds from the server, keeping defaults for junk', () => {
    expect(readThresholds({ percent_min: 10, retention_need: { d1: 5, d7: 'x' }, cell_min: -1 })).toEqual({
      ...DEFAULT_THRESHOLDS,
      percent_min: 10,
      retention_need: { d1: 5, d7: 50, d30: 100 },
    });
    expect(readThresholds(null)).toEqual(DEFAULT_THRESHOLDS);
  });
});

describe('players and few days', () => {
  it.each([
    ['nothing', null, false],
    ['an empty page', { players_total: 0, daily: [] }, false],
    ['a total', { players_total: 3 }, true],
    ['a headline', { headline: { players: { value: 1 } } }, true],
    ['one day with players', { daily: days([0, 2]) }, true],
    ['non-finite figures only', { players_total: Infinity, headline: { players: { value: NaN } }, daily: days([NaN]) }, false],
  ])('has players: %s', (_name, numbers, expected) => {
    expect(hasPlayers(numbers as never)).toBe(expected);
  });

  it.each([
    ['no sessions is never few days', days([1, 1, 1]), 0, false],
    ['5 days with a gap is few', days([1, 0, 2, 3, 0, 4, 5]), 9, true],
    ['7 days is a chart', days([1, 1, 1, 1, 1, 1, 1]), 9, false],
    ['one day is few', days([4]), 4, true],
    ['empty days with sessions are few', [], 2, true],
    ['non-finite days do not count', days([NaN, Infinity, 1, 1, 1, 1, 1, 1]), 9, true],
  ])('few days: %s', (_name, daily, sessions, expected) => {
    expect(fewDays(daily, sessions)).toBe(expected);
  });
});

describe('periods and days', () => {
  it.each([
    ['never published', null, '7d'],
    ['published a week ago', new Date(NOW - 7 * 86_400_000).toISOString(), '7d'],
    ['published 40 days ago', new Date(NOW - 40 * 86_400_000).toISOString(), '28d'],
    ['a date that is not one', 'soon', '7d'],
  ])('%s opens on %s', (_name, published, expected) => {
    expect(defaultPeriod(published, NOW)).toBe(expected);
  });

  it.each([
    ['2026-03-04', Date.UTC(2026, 2, 4, 12)],
    ['2026-3-4', null],
    [42, null],
    ['', null],
  ])('day %s', (day, expected) => {
    expect(dayTime(day)).toBe(expected);
  });
});

describe('names', () => {
  it.each([
    ['', { key: 'sources.direct' }],
    ['unknown', { key: 'sources.direct' }],
    ['other', { key: 'sources.other' }],
    ['vanity', { key: 'sources.vanity' }],
    ['tag:discord', { key: 'sources.tag', vars: { name: 'discord' } }],
    ['korvel:rail', { key: 'sources.korvel.rail' }],
    ['korvel:nowhere', { key: 'sources.korvel.any' }],
    ['news.ycombinator.com', { text: 'Hacker News' }],
    ['www.reddit.com', { text: 'Reddit' }],
    ['twitter.com', { text: 'X' }],
    ['example.org', { text: 'example.org' }],
    [undefined, { key: 'sources.direct' }],
  ])('source %s', (key, expected) => {
    expect(sourceName(key)).toEqual(expected);
  });

  it.each([
    ['se', '🇸🇪'],
    ['BR', '🇧🇷'],
    ['other', ''],
    [null, ''],
  ])('flag of %s', (code, flag) => {
    expect(countryFlag(code)).toBe(flag);
  });

  it.each([
    [999, { key: 'ms.millis', value: 999 }],
    [1000, { key: 'ms.seconds', value: 1 }],
    [1549, { key: 'ms.seconds', value: 1.5 }],
    [NaN, { key: 'ms.millis', value: 0 }],
    [-5, { key: 'ms.millis', value: 0 }],
  ])('%s ms', (ms, expected) => {
    expect(msParts(ms)).toEqual(expected);
  });

  it.each([
    ['en', 'One. Two.'],
    ['ja', 'One.Two.'],
    ['zh', 'One.Two.'],
    ['pt-BR', 'One. Two.'],
  ])('sentences in %s', (lang, joined) => {
    expect(joinSentences(lang, ['One.', '', 'Two.'])).toBe(joined);
  });
});

describe('chart scale', () => {
  it.each([
    ['empty', [], 1],
    ['all zero', [0, 0], 1],
    ['non-finite values are dropped', [NaN, Infinity, 3, -Infinity], 3],
    ['below one stays one', [0.2], 1],
    ['negatives are ignored', [-50, 2], 2],
  ])('top of %s', (_name, values, top) => {
    expect(chartTop(values)).toBe(top);
  });

  it.each([
    [0, 1],
    [1, 1],
    [NaN, 1],
    [7, 8],
    [11, 15],
    [15, 15],
    [16, 20],
    [61, 80],
    [81, 100],
    [301, 400],
    [1001, 1500],
  ])('ceiling over %s is %s', (largest, ceiling) => {
    expect(niceCeiling(largest)).toBe(ceiling);
  });

  it('adds columns across series, dropping non-finite and negative values, over gaps', () => {
    expect(
      columnTotals([
        [1, NaN, 3],
        [2, 2],
        [-1, Infinity, 1, 4],
      ]),
    ).toEqual([3, 2, 4, 4]);
    expect(columnTotals([])).toEqual([]);
  });

  it.each([
    [0, []],
    [1, [0]],
    [3, [0, 1, 2]],
    [10, [0, 3, 6, 9]],
    [90, [0, 30, 59, 89]],
  ])('labels over %s columns', (n, expected) => {
    expect(labelIndexes(n)).toEqual(expected);
  });

  it.each([
    [100, 24],
    [10, 6.6],
    [6, 3.96],
    [5, 4],
    [1, 1],
    [0.5, 1],
  ])('a band of %s px holds a bar of %s px', (band, width) => {
    expect(barWidth(band)).toBeCloseTo(width);
  });

  it('sums the games of each day, ignoring junk', () => {
    expect(dailyTotals([{ day: 'a', games: { 1: 2, 2: NaN, other: 3 } }, { day: 'b' }])).toEqual([
      { day: 'a', total: 5 },
      { day: 'b', total: 0 },
    ]);
  });
});

describe('words', () => {
  it.each([
    ['nobody', 0, 3, { key: 'week.none', value: 0 }],
    ['no week before', 4, undefined, { key: 'week.only', value: 4 }],
    ['more', 5, 2, { key: 'week.more', value: 5, change: 3 }],
    ['fewer', 2, 5, { key: 'week.fewer', value: 2, change: 3 }],
    ['the same', 3, 3, { key: 'week.same', value: 3 }],
    ['non-finite this week is nobody', NaN, 3, { key: 'week.none', value: 0 }],
    ['non-finite last week is no week before', 3, NaN, { key: 'week.only', value: 3 }],
  ])('week: %s', (_name, players, previous, expected) => {
    expect(weekSentence(players, previous)).toEqual(expected);
  });

  it.each([
    ['plain', 'One.', ['One.']],
    ['marks removed', 'It **grew** by `12` __players__.', ['It grew by 12 players.']],
    ['paragraphs at blank lines', 'A\n\n\nB\r\n\r\nC\nD', ['A', 'B', 'C\nD']],
    ['not text', 5, []],
  ])('answer: %s', (_name, text, expected) => {
    expect(answerParagraphs(text)).toEqual(expected);
  });
});
