// @vitest-environment node
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { checkLocales, compareNamespace, formatProblem, placeholders } from '../../../scripts/check-locales.mjs';
import { LANGUAGES, NAMESPACES } from './languages';

const ROOT = path.resolve(__dirname, '../../..');

// Starting node twice can be slow on a loaded CI machine.
vi.setConfig({ testTimeout: 30_000 });

type Texts = Record<string, unknown>;
/** "kind key" per problem, sorted, for compact expectations. */
const found = (english: Texts, translated: Texts, language: string) =>
  compareNamespace(english, translated, language)
    .map((p) => `${p.kind} ${p.key}`)
    .sort();

const GAMES = { games_one: 'One game', games_other: '{{count}} games' };

describe('one namespace against English', () => {
  test.each<[string, Texts, Texts, string, string[]]>([
    ['same keys and placeholders', { a: 'Hi {{name}}', b: 'Bye' }, { a: 'Привет, {{name}}', b: 'Пока' }, 'ru', []],
    ['a key left out', { a: 'A', b: 'B' }, { a: 'А' }, 'ru', ['missing b']],
    ['a key English lacks', { a: 'A' }, { a: 'А', stray: 'x' }, 'ru', ['extra stray']],
    ['a renamed placeholder', { a: 'Hi {{name}}' }, { a: 'Привет, {{nmae}}' }, 'ru', ['placeholders a']],
    ['a dropped placeholder', { a: 'In {{seconds}}s' }, { a: 'Скоро' }, 'ru', ['placeholders a']],
    ['an added placeholder', { a: 'Saved' }, { a: '{{user}} сохранил' }, 'ru', ['placeholders a']],
    ['a placeholder with a format is the same name', { a: '{{n, number}} plays' }, { a: '{{n}} 回プレイ' }, 'ja', []],
    ['a text that is not a string', { a: 'A', b: 'B' }, { a: ['А'], b: { x: 1 } }, 'ru', ['not-text a', 'not-text b']],
    // Plurals follow the language's own categories.
    [
      'Russian needs one, few, many and other',
      GAMES,
      { games_one: '{{count}} игра', games_other: '{{count}} игры' },
      'ru',
      ['missing games_few', 'missing games_many'],
    ],
    [
      'Russian with all four forms',
      GAMES,
      { games_one: '{{count}} игра', games_few: '{{count}} игры', games_many: '{{count}} игр', games_other: '{{count}} игры' },
      'ru',
      [],
    ],
    ['Japanese has only other', GAMES, { games_other: '{{count}} 本のゲーム' }, 'ja', []],
    ['Japanese keeps the English "one" form as a key', GAMES, { games_one: '1 本', games_other: '{{count}} 本' }, 'ja', []],
    ['Korean without any form', GAMES, {}, 'ko', ['missing games_other']],
    ['Portuguese one and other', GAMES, { games_one: 'Um jogo', games_other: '{{count}} jogos' }, 'pt-BR', []],
    [
      'Portuguese may add many',
      GAMES,
      { games_one: 'Um jogo', games_many: '{{count}} de jogos', games_other: '{{count}} jogos' },
      'pt-BR',
      [],
    ],
    ['Chinese other must keep the count', GAMES, { games_other: '游戏' }, 'zh', ['placeholders games_other']],
    [
      'a form other than "other" may spell the count out',
      GAMES,
      { games_one: 'Одна игра', games_few: '{{count}} игры', games_many: '{{count}} игр', games_other: '{{count}} игры' },
      'ru',
      [],
    ],
    [
      'a plural form still may not invent names',
      GAMES,
      { games_one: '{{n}} игра', games_few: '{{count}} игры', games_many: '{{count}} игр', games_other: '{{count}} игры' },
      'ru',
      ['placeholders games_one'],
    ],
    ['"_one" without "_other" is an ordinary key', { step_one: 'Step one' }, { step_one: 'ステップ 1' }, 'ja', []],
    [
      '"_zero" is an ordinary key beside the plural forms',
      { ...GAMES, games_zero: 'No games' },
      { games_zero: 'ゲームなし', games_other: '{{count}} 本' },
      'ja',
      [],
    ],
    [
      'ordinal forms follow the ordinal rules',
      {
        place_ordinal_one: '{{count}}st',
        place_ordinal_two: '{{count}}nd',
        place_ordinal_few: '{{count}}rd',
        place_ordinal_other: '{{count}}th',
      },
      { place_ordinal_other: '{{count}}-е место' },
      'ru',
      [],
    ],
  ])('%s', (_name, english, translated, language, expected) => {
    expect(found(english, translated, language)).toEqual(expected.sort());
  });

  test.each([
    ['Trying again in {{seconds}}s', ['seconds']],
    ['{{ name }} and {{count, number}} and {{- raw}}', ['count', 'name', 'raw']],
    ['{{a}}{{a}}', ['a']],
    ['no names, {single} braces', []],
  ])('placeholders of %j', (text, names) => {
    expect(placeholders(text)).toEqual(names);
  });
});

describe('the locale tree', () => {
  let dir: string;
  const write = (language: string, namespace: string, body: string | Texts) => {
    mkdirSync(path.join(dir, language), { recursive: true });
    writeFileSync(path.join(dir, language, `${namespace}.json`), typeof body === 'string' ? body : JSON.stringify(body));
  };
  beforeEach(() => {
    dir = mkdtempSync(path.join(tmpdir(), 'locales-'));
  });
  afterEach(() => rmSync(dir, { recursive: true, force: true }));

  test('files missing, extra or unreadable are reported with the key problems', () => {
    write('en', 'auth', { a: 'A {{x}}' });
    write('en', 'kit', { b: 'B' });
    write('ru', 'auth', { a: 'А {{y}}' });
    write('ru', 'old', {});
    write('ja', 'auth', '{ "a": ');
    write('ja', 'kit', '["not", "an object"]');
    const problems = checkLocales(dir).map(formatProblem);
    expect(problems).toEqual([
      'ja/auth.json: unreadable (Unexpected end of JSON input)',
      'ja/kit.json: unreadable (not a JSON object)',
      'ru/old.json: extra-namespace (no en/old.json)',
      'ru/auth.json "a": placeholders ({{y}} where English has {{x}})',
      'ru/kit.json: missing-namespace (no ru/kit.json)',
    ]);
  });

  test('the command exits 1 and names each problem, 0 when all match', () => {
    write('en', 'kit', { a: 'A', b: 'B' });
    write('ko', 'kit', { a: '가' });
    const failed = spawnSync(process.execPath, [path.join(ROOT, 'scripts/check-locales.mjs'), dir], { encoding: 'utf8' });
    expect(failed.status).toBe(1);
    expect(failed.stderr).toContain('ko/kit.json "b": missing (English: "B")');
    write('ko', 'kit', { a: '가', b: '나' });
    const passed = spawnSync(process.execPath, [path.join(ROOT, 'scripts/check-locales.mjs'), dir], { encoding: 'utf8' });
    expect(passed.status).toBe(0);
  });

  test('the shipped texts: six languages, every namespace, all in step with English', () => {
    const localesDir = path.join(ROOT, 'public/locales');
    expect(readdirSync(localesDir).sort()).toEqual([...LANGUAGES].sort());
    const files = readdirSync(path.join(localesDir, 'en')).map((f) => f.replace(/\.json$/, ''));
    expect(files.sort()).toEqual([...NAMESPACES].sort());
    expect(checkLocales(localesDir).map(formatProblem)).toEqual([]);
  });
});
