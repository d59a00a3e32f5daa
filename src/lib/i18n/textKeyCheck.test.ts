// @vitest-environment node
// The lint check that every text key the code reads is in the English files: each way
// code reads a key, with the key present and absent.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { checkTextKeys } from '../../../scripts/check-text-keys.mjs';

const ROOT = path.resolve(__dirname, '../../..');
vi.setConfig({ testTimeout: 30_000 });

const ENGLISH = new Map<string, Set<string>>([
  ['common', new Set(['crash.title', 'items_one', 'items_other', 'desktopNotify.buildReadyTitle'])],
  ['studio', new Set(['code.save', 'status.sending', 'status.delivered'])],
  ['shell', new Set(['updater.checkFailed', 'deepLink.handoffFailed'])],
]);

let dir: string;
beforeEach(() => {
  dir = mkdtempSync(path.join(tmpdir(), 'text-keys-'));
});
afterEach(() => rmSync(dir, { recursive: true, force: true }));

function check(files: Record<string, string>, allowed: Array<{ file: string; key: string; reason: string }> = []) {
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    writeFileSync(path.join(dir, name), text);
  }
  const rel = (name: string) => path.relative(ROOT, path.join(dir, name));
  return checkTextKeys({ srcDir: dir, english: ENGLISH, allowed: allowed.map((a) => ({ ...a, file: rel(a.file) })) });
}

const USE = "import { useTranslation } from 'react-i18next';\n";

// [what, files, the key reported missing (null: none)]
const CASES: Array<[string, Record<string, string>, string | null]> = [
  [
    't of useTranslation(ns), present',
    { 'a.tsx': `${USE}export function A() { const { t } = useTranslation('studio'); return t('code.save'); }` },
    null,
  ],
  [
    't of useTranslation(ns), absent',
    { 'a.tsx': `${USE}export function A() { const { t } = useTranslation('studio'); return t('code.open'); }` },
    'code.open',
  ],
  [
    'a key of another namespace than the binding',
    { 'a.tsx': `${USE}export function A() { const { t } = useTranslation('studio'); return t('crash.title'); }` },
    'crash.title',
  ],
  ['a renamed t', { 'a.tsx': `${USE}export function A() { const { t: tc } = useTranslation('common'); return tc('nope.x'); }` }, 'nope.x'],
  [
    'useTranslation() reads common',
    { 'a.tsx': `${USE}export function A() { const { t } = useTranslation(); return t('crash.title') + t('code.save'); }` },
    'code.save',
  ],
  [
    'a namespace prefix',
    {
      'a.tsx': `${USE}export function A() { const { t } = useTranslation('studio'); return t('common:crash.title') + t('shell:updater.gone'); }`,
    },
    'updater.gone',
  ],
  [
    'a namespace option',
    {
      'a.tsx': `${USE}export function A() { const { t } = useTranslation('studio'); return t('crash.title', { ns: 'common' }) + t('x.y', { ns: 'shell' }); }`,
    },
    'x.y',
  ],
  [
    'a default text as the second argument',
    { 'a.tsx': `${USE}export function A() { const { t } = useTranslation('studio'); return t('code.gone', 'Gone'); }` },
    'code.gone',
  ],
  [
    'a defaultValue option',
    { 'a.tsx': `${USE}export function A() { const { t } = useTranslation('studio'); return t('code.gone', { defaultValue: 'Gone' }); }` },
    'code.gone',
  ],
  [
    'a plural key read by its base',
    { 'a.tsx': `${USE}export function A() { const { t } = useTranslation(); return t('items', { count: 2 }); }` },
    null,
  ],
  [
    'either branch of a conditional key',
    {
      'a.tsx': `${USE}export function A(p: { a: boolean }) { const { t } = useTranslation('studio'); return t(p.a ? 'code.save' : 'code.load'); }`,
    },
    'code.load',
  ],
  [
    'a wrapper made with useCallback',
    {
      'a.tsx': `${USE}import { useCallback } from 'react';\nexport function A() { const { t } = useTranslation('studio'); const text = useCallback((key: string, fallback: string) => t(key, { defaultValue: fallback }), [t]); return text('code.missing', 'M'); }`,
    },
    'code.missing',
  ],
  [
    'a translator handed in (any namespace)',
    { 'a.ts': `export function f(t: (k: string) => string) { return t('updater.checkFailed') + t('desktopNotify.untitledGame'); }` },
    'desktopNotify.untitledGame',
  ],
  [
    'a translator of a dependency object',
    { 'a.ts': `export function f(deps: { text(k: string): string }) { return deps.text('nowhere.key'); }` },
    'nowhere.key',
  ],
  ['i18n.t', { 'a.ts': `import i18next from 'i18next';\nexport const x = () => i18next.t('gone.key');` }, 'gone.key'],
  [
    'pageText of a namespace',
    { 'a.ts': `import { pageText } from './p';\nexport const x = () => pageText('shell', 'updater.restartFailed', 'Could not restart');` },
    'updater.restartFailed',
  ],
  [
    'Trans i18nKey',
    {
      'a.tsx': `import { Trans, useTranslation } from 'react-i18next';\nexport function A() { const { t } = useTranslation('studio'); return <Trans t={t} i18nKey="code.body" />; }`,
    },
    'code.body',
  ],
  [
    'useTexts defaults, present',
    {
      'a.tsx': `import { useTexts } from './u';\nconst TEXTS = { 'updater.checkFailed': 'x' } as const;\nexport const useShell = () => useTexts('shell', TEXTS);`,
    },
    null,
  ],
  [
    'useTexts defaults, absent',
    {
      'a.tsx': `import { useTexts } from './u';\nconst TEXTS = { 'updater.checkFailed': 'x', 'updater.lost': 'y' } as const;\nexport const useShell = () => useTexts('shell', TEXTS);`,
    },
    'updater.lost',
  ],
  [
    'useTexts defaults spread from an imported object',
    {
      'texts.ts': `export const LINK_TEXTS = { 'deepLink.handoffFailed': 'a', 'deepLink.gone': 'b' } as const;`,
      'a.tsx': `import { useTexts } from './u';\nimport { LINK_TEXTS } from './texts';\nconst ALL = { ...LINK_TEXTS, 'updater.checkFailed': 'c' };\nexport const useShell = () => useTexts('shell', ALL, { suspense: false });`,
    },
    'deepLink.gone',
  ],
  [
    'the translator of a texts hook made elsewhere',
    {
      'hook.ts': `import { useTexts } from './u';\nconst D = { 'code.save': 's' };\nexport const useStudioTexts = () => useTexts('studio', D);`,
      'a.tsx': `import { useStudioTexts } from './hook';\nexport function A() { const t = useStudioTexts(); return t('updater.checkFailed' as never); }`,
    },
    'updater.checkFailed',
  ],
  ['test files are not read', { 'a.test.ts': `export const x = (t: (k: string) => string) => t('nowhere.at.all');` }, null],
];

describe('the text key check', () => {
  it.each(CASES)('%s', (_what, files, missing) => {
    const problems = check(files);
    if (missing === null) expect(problems).toEqual([]);
    else {
      expect(problems).toHaveLength(1);
      expect(problems[0]).toContain(`"${missing}"`);
      expect(problems[0]).toMatch(/^.+:\d+: /);
    }
  });

  const DYNAMIC = `${USE}export function A(p: { s: string }) { const { t } = useTranslation('studio'); return t(\`status.\${p.s}\`); }`;
  it.each([
    ['undeclared', [], /built at run time \("status\.\*"\)/],
    ['declared and fitting a key', [{ file: 'a.tsx', key: 'status.*', reason: 'delivery states' }], null],
    ['declared in another file', [{ file: 'b.tsx', key: 'status.*', reason: 'x' }], /built at run time/],
  ] as const)('a key built at run time, %s', (_what, allowed, problem) => {
    const problems = check({ 'a.tsx': DYNAMIC }, [...allowed]);
    if (problem === null) expect(problems).toEqual([]);
    else expect(problems.some((p) => problem.test(p))).toBe(true);
  });

  it('a declared run-time key that fits no key, and an entry no code uses, are reported', () => {
    const problems = check({ 'a.tsx': DYNAMIC.replace('status.', 'phase.') }, [
      { file: 'a.tsx', key: 'phase.*', reason: 'x' },
      { file: 'a.tsx', key: 'gone.*', reason: 'y' },
    ]);
    expect(problems).toEqual([
      expect.stringContaining('no key of studio fits the run-time key "phase.*"'),
      expect.stringContaining('"gone.*" is no longer built'),
    ]);
  });

  it('as a program it names the file and line of a missing key and fails, and passes once the key is there', () => {
    const src = path.join(dir, 'src');
    const en = path.join(dir, 'en');
    mkdirSync(src);
    mkdirSync(en);
    writeFileSync(
      path.join(src, 'a.tsx'),
      `${USE}export function A() {\n  const { t } = useTranslation('studio');\n  return t('code.save');\n}\n`,
    );
    const run = () =>
      spawnSync(process.execPath, [path.join(ROOT, 'scripts/check-text-keys.mjs'), src, en], { cwd: ROOT, encoding: 'utf8' });
    writeFileSync(path.join(en, 'studio.json'), '{}');
    const failed = run();
    expect(failed.status).toBe(1);
    expect(failed.stderr).toMatch(/a\.tsx:4: text key "code\.save" is not in public\/locales\/en\/studio\.json/);
    writeFileSync(path.join(en, 'studio.json'), JSON.stringify({ 'code.save': 'Save' }));
    const passed = run();
    expect(passed.status).toBe(0);
    expect(passed.stdout).toContain('every key the code reads is in the English files');
  });
});
