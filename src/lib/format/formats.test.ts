import { readFileSync } from 'node:fs';
import path from 'node:path';
import i18next from 'i18next';
import { LANGUAGES } from '../i18n/languages';
import {
  englishTexts,
  formatChange,
  formatCompact,
  formatCount,
  formatDuration,
  formatLocale,
  formatRelative,
  formatsFor,
  type Format,
  type FormatTranslate,
} from './formats';

const localesDir = path.resolve(__dirname, '../../../public/locales');
// The platform writes some groups and units with no-break spaces; the table reads plainer.
const plain = (s: string | undefined) => s?.replace(/[\u00a0\u202f]/g, ' ');

async function formatIn(language: string): Promise<Format> {
  const i18n = i18next.createInstance();
  const kit = JSON.parse(readFileSync(path.join(localesDir, language, 'kit.json'), 'utf8')) as Record<string, string>;
  await i18n.init({
    lng: language,
    resources: { [language]: { kit } },
    ns: ['kit'],
    defaultNS: 'kit',
    interpolation: { escapeValue: false },
  });
  return formatsFor(i18n.getFixedT(language, 'kit') as unknown as FormatTranslate, language);
}

const NOW = new Date(2026, 5, 20, 12, 0);
const at = (...parts: [number, number, number, number?, number?, number?]) => new Date(...(parts as [number, number, number]));

type Case = [label: string, run: (f: Format) => string | undefined];
const CASES: Case[] = [
  ['count −1234.6', (f) => f.count(-1234.6)],
  ['count 1234567', (f) => f.count(1234567)],
  ['count NaN', (f) => f.count(Number.NaN)],
  ['compact 9999', (f) => f.compact(9999)],
  ['compact 12345', (f) => f.compact(12345)],
  ['compact −2.5M', (f) => f.compact(-2_500_000)],
  ['money text', (f) => f.money('1234.5')],
  ['money yen', (f) => f.money(12, 'JPY')],
  ['money negative euro', (f) => f.money(-3.5, 'EUR')],
  ['money missing', (f) => f.money(undefined)],
  ['money unparsable', (f) => f.money('abc')],
  ['moneyShort 54321', (f) => f.moneyShort(54321)],
  ['moneyShort 1234567', (f) => f.moneyShort(1234567)],
  ['percent', (f) => f.percent(0.423)],
  ['duration 59.4 s', (f) => f.duration(59.4)],
  ['duration 59.6 s', (f) => f.duration(59.6)],
  ['duration 5400 s', (f) => f.duration(5400)],
  ['duration 35820 s', (f) => f.duration(35820)],
  ['relative 30 s ago', (f) => f.relative(at(2026, 5, 20, 11, 59, 30), NOW)],
  ['relative 1 h ago', (f) => f.relative(at(2026, 5, 20, 11, 0), NOW)],
  ['relative yesterday', (f) => f.relative(at(2026, 5, 19, 9, 0), NOW)],
  ['relative 3 days', (f) => f.relative(at(2026, 5, 17, 9, 0), NOW)],
  ['relative 5 days', (f) => f.relative(at(2026, 5, 15, 9, 0), NOW)],
  ['relative same year', (f) => f.relative(at(2026, 5, 1), NOW)],
  ['relative other year', (f) => f.relative(at(2025, 5, 1), NOW)],
  ['progress', (f) => f.progress(3, 12000)],
  ['change percent', (f) => f.change(15, 20)?.text],
  ['change absolute', (f) => f.change(10, 15)?.text],
];

const EXPECTED: Record<string, string[]> = {
  en: [
    '−1,235',
    '1,234,567',
    '0',
    '9,999',
    '12.3K',
    '−2.5M',
    '$1,234.50',
    '¥12',
    '−€3.50',
    '–',
    '–',
    '$54,321',
    '$1.23M',
    '42%',
    '59 s',
    '1 min',
    '1.5 h',
    '10 h',
    'just now',
    '1 h ago',
    'yesterday',
    '3 days ago',
    '5 days ago',
    'Jun 1',
    'Jun 1, 2025',
    '3 of 12,000',
    '−25%',
    '−5',
  ],
  ru: [
    '−1 235',
    '1 234 567',
    '0',
    '9 999',
    '12,3 тыс.',
    '−2,5 млн',
    '1 234,50 $',
    '12 ¥',
    '−3,50 €',
    '–',
    '–',
    '54 321 $',
    '1,23 млн $',
    '42 %',
    '59 с',
    '1 мин',
    '1,5 ч',
    '10 ч',
    'только что',
    '1 ч назад',
    'вчера',
    '3 дня назад',
    '5 дней назад',
    '1 июн.',
    '1 июн. 2025 г.',
    '3 из 12 000',
    '−25 %',
    '−5',
  ],
  zh: [
    '−1,235',
    '1,234,567',
    '0',
    '9,999',
    '1.23万',
    '−250万',
    'US$1,234.50',
    'JP¥12',
    '−€3.50',
    '–',
    '–',
    'US$54,321',
    'US$123万',
    '42%',
    '59 秒',
    '1 分钟',
    '1.5 小时',
    '10 小时',
    '刚刚',
    '1 小时前',
    '昨天',
    '3 天前',
    '5 天前',
    '6月1日',
    '2025年6月1日',
    '第 3 个，共 12,000 个',
    '−25%',
    '−5',
  ],
  ja: [
    '−1,235',
    '1,234,567',
    '0',
    '9,999',
    '1.23万',
    '−250万',
    '$1,234.50',
    '￥12',
    '−€3.50',
    '–',
    '–',
    '$54,321',
    '$123万',
    '42%',
    '59 秒',
    '1 分',
    '1.5 時間',
    '10 時間',
    'たった今',
    '1 時間前',
    '昨日',
    '3 日前',
    '5 日前',
    '6月1日',
    '2025年6月1日',
    '3 / 12,000',
    '−25%',
    '−5',
  ],
  ko: [
    '−1,235',
    '1,234,567',
    '0',
    '9,999',
    '1.23만',
    '−250만',
    'US$1,234.50',
    'JP¥12',
    '−€3.50',
    '–',
    '–',
    'US$54,321',
    'US$123만',
    '42%',
    '59초',
    '1분',
    '1.5시간',
    '10시간',
    '방금',
    '1시간 전',
    '어제',
    '3일 전',
    '5일 전',
    '6월 1일',
    '2025년 6월 1일',
    '3/12,000',
    '−25%',
    '−5',
  ],
  'pt-BR': [
    '−1.235',
    '1.234.567',
    '0',
    '9.999',
    '12,3 mil',
    '−2,5 mi',
    'US$ 1.234,50',
    'JP¥ 12',
    '−€ 3,50',
    '–',
    '–',
    'US$ 54.321',
    'US$ 1,23 mi',
    '42%',
    '59 s',
    '1 min',
    '1,5 h',
    '10 h',
    'agora mesmo',
    'há 1 h',
    'ontem',
    'há 3 dias',
    'há 5 dias',
    '1 de jun.',
    '1 de jun. de 2025',
    '3 de 12.000',
    '−25%',
    '−5',
  ],
};

describe.each(LANGUAGES.map((language) => [language]))('formats in %s', (language) => {
  let f: Format;
  beforeAll(async () => {
    f = await formatIn(language);
  });
  it.each(CASES.map(([label, run], i) => [label, run, i] as const))('%s', (_label, run, i) => {
    expect(plain(run(f))).toBe(EXPECTED[language][i]);
  });
});

describe('formats, English edge cases', () => {
  const t = englishTexts;
  it.each([
    ['count', formatCount('en', -1234.6), '\u22121,235'],
    ['compact below', formatCompact('en', 9999), '9,999'],
    ['compact at', formatCompact('en', 10000), '10K'],
    ['duration 0', formatDuration(t, 'en', 0), '0 s'],
    ['duration negative', formatDuration(t, 'en', -40), '0 s'],
    ['duration infinite', formatDuration(t, 'en', Infinity), '0 s'],
    ['duration 59 min 29 s', formatDuration(t, 'en', 3569), '59 min'],
    ['duration 59 min 59 s', formatDuration(t, 'en', 3599), '1 h'],
    ['duration 9.9 h', formatDuration(t, 'en', 35640), '9.9 h'],
    ['duration 9.95 h', formatDuration(t, 'en', 35820), '10 h'],
    ['duration 123,456 h', formatDuration(t, 'en', 123456 * 3600), '123K h'],
  ])('%s', (_label, got, want) => {
    expect(got).toBe(want);
  });

  it.each([
    ['30 s ago', at(2026, 5, 20, 11, 59, 30), NOW, 'just now'],
    ['50 s ago', at(2026, 5, 20, 11, 59, 10), NOW, '1 min ago'],
    ['a minute ahead', at(2026, 5, 20, 12, 1), NOW, 'just now'],
    ['two minutes ahead', at(2026, 5, 20, 12, 2), NOW, 'Jun 20'],
    ['59 min ago', at(2026, 5, 20, 11, 1), NOW, '59 min ago'],
    ['23:30 yesterday seen at 01:00', at(2026, 5, 19, 23, 30), at(2026, 5, 20, 1, 0), '2 h ago'],
    ['23:30 yesterday seen at 08:00', at(2026, 5, 19, 23, 30), at(2026, 5, 20, 8, 0), 'yesterday'],
    ['one day by calendar', at(2026, 5, 18, 13, 0), NOW, '2 days ago'],
    ['six days', at(2026, 5, 14, 9, 0), NOW, '6 days ago'],
    ['ten days, same year', at(2026, 5, 10, 9, 0), NOW, 'Jun 10'],
    ['across the new year', at(2025, 11, 20, 9, 0), at(2026, 0, 5, 9, 0), 'Dec 20, 2025'],
    ['a date text', '2026-06-20T11:58:00', NOW, '2 min ago'],
    ['milliseconds', NOW.getTime() - 3 * 60_000, NOW, '3 min ago'],
  ])('relative: %s', (_label, time, now, want) => {
    expect(formatRelative(t, 'en', time, now)).toBe(want);
  });

  it.each([[undefined], [null], [''], ['not a date'], [Number.NaN], [new Date('x')]])('relative of %s is empty', (time) => {
    expect(formatRelative(t, 'en', time, NOW)).toBe('');
  });

  it.each([
    [15, 10, { text: '+5', direction: 'up', kind: 'absolute' }],
    [25, 20, { text: '+25%', direction: 'up', kind: 'percent' }],
    [40, 40, { text: '0%', direction: 'flat', kind: 'percent' }],
    [92, 100, { text: '\u22128%', direction: 'down', kind: 'percent' }],
    [3, 19, { text: '\u221216', direction: 'down', kind: 'absolute' }],
    [7, 7, { text: '0', direction: 'flat', kind: 'absolute' }],
    [1000, 20, { text: '+4,900%', direction: 'up', kind: 'percent' }],
    [20.4, 20, { text: '+2%', direction: 'up', kind: 'percent' }],
    [20.05, 20, { text: '0%', direction: 'flat', kind: 'percent' }],
  ])('change from %s… to %s', (current, previous, want) => {
    expect(formatChange('en', current, previous)).toEqual(want);
  });

  it.each([
    [null, 1],
    [1, undefined],
    [Number.NaN, 3],
    [4, Infinity],
  ])('no change for %s and %s', (c, p) => {
    expect(formatChange('en', c, p)).toBeNull();
  });

  it('a language the platform rejects falls back to English', () => {
    expect(formatLocale('not a language!')).toBe('en');
    expect(formatCount('not a language!', 1234)).toBe('1,234');
  });

  it('money from an unknown currency shows the code, never a wrong symbol', () => {
    const f = formatsFor(t, 'en');
    expect(f.money(12, 'dollars')).toBe('12 dollars');
    expect(f.moneyShort(null)).toBe('–');
    expect(f.moneyShort('  ')).toBe('–');
    expect(f.moneyShort(999.5)).toBe('$999.50');
    expect(f.moneyShort(-1500)).toBe('\u2212$1,500');
  });
});
