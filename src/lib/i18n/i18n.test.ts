import { readFileSync } from 'node:fs';
import path from 'node:path';
import { computeVersions } from '../../../scripts/locale-versions.mjs';
import { createSafeStorage } from '../storage/safeStorage';
import { MemoryStorage, ThrowingStorage } from '../../test/memoryStorage';
import { chooseLanguage, localeWasChosen } from './choose';
import { createI18n, loadRouteNamespaces } from './init';
import { compactCount, formatCount, formatShortDate, isEnglish } from './formats';
import { headLinks, pageLanguages } from './alternates';
import { resolveLanguage } from './detect';
import { LANGUAGE_SEGMENT_PATTERN, languagePrefix, localizeTarget, pathInLanguage, splitLanguagePath } from './paths';
import { FALLBACK_LOCALE_VERSION, localeLoadPath } from './versions';
import table from './localeVersions.json';
import { LANGUAGES } from './languages';

// Rendering and loopback round trips can be slow on a loaded CI machine.
vi.setConfig({ testTimeout: 20_000 });

const localesDir = path.resolve(__dirname, '../../../public/locales');

describe('language resolution', () => {
  test.each([
    ['/ru/saved', null, 'ru'],
    ['/pt-BR/home', 'ja', 'pt-BR'],
    ['/pt-br/home', null, 'en'],
    ['/saved', 'ko', 'ko'],
    ['/saved', 'xx', 'en'],
    ['/saved', null, 'en'],
    ['/', 'zh', 'zh'],
    ['/ja', null, 'ja'],
    ['/english/x', null, 'en'],
    ['/en/x', 'ru', 'en'],
  ])('%s with stored %s -> %s', (pathname, stored, expected) => {
    expect(resolveLanguage(pathname, stored)).toBe(expected);
  });
});

describe('path helpers', () => {
  test.each([
    ['/ru/saved', { language: 'ru', rest: '/saved' }],
    ['/ru', { language: 'ru', rest: '/' }],
    ['/pt-BR/game/x', { language: 'pt-BR', rest: '/game/x' }],
    ['/saved', { language: 'en', rest: '/saved' }],
    ['/rux/saved', { language: 'en', rest: '/rux/saved' }],
    ['', { language: 'en', rest: '/' }],
  ])('split %s', (input, expected) => {
    expect(splitLanguagePath(input)).toEqual(expected);
  });

  test.each([
    [undefined, ''],
    ['en', ''],
    ['ja', '/ja'],
    ['pt-BR', '/pt-BR'],
  ])('prefix %s', (language, expected) => {
    expect(languagePrefix(language)).toBe(expected);
  });

  test.each<[string | { pathname: string; search?: string }, string, unknown]>([
    ['/saved', 'ru', '/ru/saved'],
    ['/saved', 'en', '/saved'],
    ['/', 'ko', '/ko'],
    ['https://x.test/a', 'ru', 'https://x.test/a'],
    ['http://x.test/a', 'ru', 'http://x.test/a'],
    ['#top', 'ru', '#top'],
    ['mailto:help@korvel.example', 'ru', 'mailto:help@korvel.example'],
    ['relative/path', 'ru', 'relative/path'],
    [{ pathname: '/library', search: '?tab=2' }, 'ja', { pathname: '/ja/library', search: '?tab=2' }],
    [{ pathname: 'x' }, 'ja', { pathname: 'x' }],
  ])('localise %o in %s', (target, language, expected) => {
    expect(localizeTarget(target, language)).toEqual(expected);
  });

  test('the page-path pattern finds language segments', () => {
    expect('/pt-BR/home'.replace(LANGUAGE_SEGMENT_PATTERN, '')).toBe('/home');
    expect('/ru'.replace(LANGUAGE_SEGMENT_PATTERN, '')).toBe('');
    expect(LANGUAGE_SEGMENT_PATTERN.test('/home')).toBe(false);
  });
});

describe('language choice', () => {
  test.each<[string, 'ja' | 'en' | 'ru', string]>([
    ['/ru/saved', 'ja', '/ja/saved'],
    ['/ru/saved', 'en', '/saved'],
    ['/saved', 'ru', '/ru/saved'],
    ['/ja', 'en', '/'],
  ])('choosing on %s the language %s loads %s', async (pathname, language, expected) => {
    const backing = new MemoryStorage();
    const assigned: string[] = [];
    const target = await chooseLanguage(language, {
      storage: createSafeStorage(() => backing),
      location: { pathname, search: '?q=1', hash: '' },
      assign: (url) => assigned.push(url),
    });
    expect(target).toBe(`${expected}?q=1`);
    expect(assigned).toEqual([`${expected}?q=1`]);
    expect(backing.getItem('drevik_language')).toBe(language);
    expect(backing.getItem('drevik_language_picked')).toBe(language);
  });

  test('keeps working when storage throws', async () => {
    const target = await chooseLanguage('ko', {
      storage: createSafeStorage(() => new ThrowingStorage()),
      location: { pathname: '/x', search: '', hash: '#h' },
      assign: () => {},
    });
    expect(target).toBe('/ko/x#h');
  });

  test.each([
    ['/ru/play/1', 'ru', null, true],
    ['/play/1', 'en', 'en', true],
    ['/play/1', 'en', null, false],
    ['/play/1', 'ko', 'ko', false],
  ])('locale chosen for a game frame on %s (%s, picked %s)', (pathname, current, picked, expected) => {
    expect(localeWasChosen(pathname, current, picked)).toBe(expected);
  });

  test('pathInLanguage keeps query and hash', () => {
    expect(pathInLanguage({ pathname: '/zh/a', search: '?x', hash: '#y' }, 'pt-BR')).toBe('/pt-BR/a?x#y');
  });
});

describe('number and date formats', () => {
  test.each([
    [9999, '9,999'],
    [10000, '10K'],
    [12345, '12.3K'],
    [999999, '1M'],
    [999949, '999.9K'],
    [1250000, '1.3M'],
    [-12500, '-12.5K'],
    [-42, '-42'],
    [12.7, '12'],
    [0, '0'],
    [Number.NaN, '0'],
    ['12', '0'],
    [undefined, '0'],
  ])('compact %s -> %s', (n, expected) => {
    expect(compactCount(n)).toBe(expected);
  });

  test.each([
    [1234567, 'en', '1,234,567'],
    [1234567, 'ru', '1\u00a0234\u00a0567'],
    [null, 'en', '0'],
    [1234, 'xx-nonexistent-tag-zz', '1,234'],
  ])('count %s in %s', (n, language, expected) => {
    expect(formatCount(n, language)).toBe(expected);
  });

  test('short dates', () => {
    expect(formatShortDate('2026-03-05T12:00:00Z', 'en')).toBe('Mar 5');
    expect(formatShortDate('not a date', 'en')).toBeUndefined();
    expect(formatShortDate(undefined, 'en')).toBeUndefined();
  });

  test.each([
    [undefined, true],
    ['en', true],
    ['en-GB', true],
    ['eng', false],
    ['ru', false],
  ])('isEnglish(%s)', (language, expected) => {
    expect(isEnglish(language as string | undefined)).toBe(expected);
  });
});

describe('locale files and versions', () => {
  test('the version table matches the locale files', () => {
    expect(computeVersions(localesDir)).toEqual(table);
  });

  test('load path carries the version, or the fallback version', () => {
    const versions = table as Record<string, Record<string, string>>;
    expect(localeLoadPath('pt-BR', 'home')).toBe(`/locales/pt-BR/home.json?v=${versions['pt-BR'].home}`);
    expect(localeLoadPath('pt-BR', 'nosuch')).toBe(`/locales/pt-BR/nosuch.json?v=${FALLBACK_LOCALE_VERSION}`);
  });

  test('a missing translation falls back to English key by key', async () => {
    const requested: string[] = [];
    // The Russian file as shipped, less one text.
    const dropped = { language: 'ru', namespace: 'kit', key: 'error.body' };
    const backend = {
      type: 'backend' as const,
      init() {},
      read(language: string, namespace: string, done: (e: unknown, data: unknown) => void) {
        requested.push(localeLoadPath(language, namespace));
        const file = path.join(localesDir, language, `${namespace}.json`);
        const texts = JSON.parse(readFileSync(file, 'utf8'));
        if (language === dropped.language && namespace === dropped.namespace) delete texts[dropped.key];
        done(null, texts);
      },
    };
    const i18n = await createI18n({
      backend,
      storage: createSafeStorage(() => new MemoryStorage()),
      pathname: () => '/ru/saved',
    });
    await i18n.loadNamespaces('kit');
    expect(i18n.language).toBe('ru');
    expect(i18n.t('kit:error.retry')).toBe('Повторить');
    expect(i18n.t('kit:error.body')).toBe('Check your connection, then try again.');
    expect(requested).toContain(localeLoadPath('ru', 'kit'));
    expect(requested).toContain(localeLoadPath('en', 'kit'));
    expect(requested.some((r) => r.startsWith('/locales/ru/common.json?v='))).toBe(true);
    await loadRouteNamespaces(i18n, ['home']);
    for (const ns of ['home', 'auth', 'nav']) expect(requested).toContain(localeLoadPath('ru', ns));
  });
});

describe('page availability', () => {
  test.each([
    ['/game/moon-miner', ['en']],
    ['/register', ['en']],
    ['/play/chromebook-games', ['en', 'ja', 'ko', 'pt-BR']],
    ['/saved', LANGUAGES],
  ])('%s', (rest, expected) => {
    expect(pageLanguages(rest)).toEqual(expected);
  });

  test('a page missing in the current language is canonical in English, alone', () => {
    expect(headLinks('https://k.test', '/game/moon-miner', 'ru')).toEqual({
      canonical: 'https://k.test/game/moon-miner',
      alternates: [],
    });
  });

  test('alternates list every language plus x-default', () => {
    const links = headLinks('https://k.test', '/play/chromebook-games', 'ja');
    expect(links.canonical).toBe('https://k.test/ja/play/chromebook-games');
    expect(links.alternates.map((a) => a.hreflang)).toEqual(['en', 'ja', 'ko', 'pt-BR', 'x-default']);
    expect(links.alternates.at(-1)!.href).toBe('https://k.test/play/chromebook-games');
  });
});
