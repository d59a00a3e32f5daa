#!/usr/bin/env node
// Keeps every interface language in step with English: the same namespaces, the same
// keys (plural keys follow each language's own plural categories) and, per text, the
// same {{placeholders}}. Exits 1 and lists every problem when something differs.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const LOCALES_DIR = path.join(root, 'public', 'locales');
export const REFERENCE_LANGUAGE = 'en';

const CATEGORY = '(zero|one|two|few|many|other)';
const PLURAL_KEY = new RegExp(`^(.+?)(_ordinal)?_${CATEGORY}$`);

// Counts a text is given: whole numbers, halves (Russian "other" is only reached by
// fractions) and large round numbers below a million. A category that only exact
// millions reach (Portuguese "many") stays optional.
const SAMPLE_COUNTS = [...Array.from({ length: 1001 }, (_, i) => i), ...Array.from({ length: 21 }, (_, i) => i + 0.5), 1e4, 1e5, 999999];

const categoryCache = new Map();

/**
 * Plural categories of a language: `required` are those a count can select (i18next
 * asks for them), `allowed` also holds those the language knows but no plain count
 * reaches in the interface (Portuguese "many", for exact millions).
 */
export function pluralCategories(language, type = 'cardinal') {
  const cacheKey = `${language}|${type}`;
  let entry = categoryCache.get(cacheKey);
  if (!entry) {
    const rules = new Intl.PluralRules(language, { type: /** @type {Intl.PluralRuleType} */ (type) });
    const required = new Set(SAMPLE_COUNTS.map((n) => rules.select(n)));
    entry = { required, allowed: new Set([...required, ...rules.resolvedOptions().pluralCategories]) };
    categoryCache.set(cacheKey, entry);
  }
  return entry;
}

/** The names of the {{placeholders}} of a text ("{{count, number}}" is "count"), sorted. */
export function placeholders(text) {
  const names = new Set();
  for (const m of String(text).matchAll(/\{\{\s*-?\s*([^\s,}]+)[^}]*\}\}/g)) names.add(m[1]);
  return [...names].sort();
}

/**
 * English plural groups: base + type for every pair base_<cat> / base_other in which
 * <cat> is an English category of that type.
 */
function pluralGroups(englishKeys) {
  const keys = new Set(englishKeys);
  const groups = new Map(); // "base|type" -> { base, type, keys: [] }
  for (const key of englishKeys) {
    const m = PLURAL_KEY.exec(key);
    if (!m) continue;
    const [, base, ordinal, category] = m;
    const type = ordinal ? 'ordinal' : 'cardinal';
    const infix = ordinal ? '_ordinal' : '';
    if (!keys.has(`${base}${infix}_other`)) continue;
    if (!pluralCategories(REFERENCE_LANGUAGE, type).allowed.has(category)) continue;
    const id = `${base}|${type}`;
    if (!groups.has(id)) groups.set(id, { base, infix, type, keys: [] });
    groups.get(id).keys.push(key);
  }
  return [...groups.values()];
}

/**
 * What a language's file of a namespace must and may hold, from the English file:
 * key -> { required, source (the English key whose placeholders it carries), plural }.
 */
export function expectedKeys(english, language) {
  const expected = new Map();
  const grouped = new Set();
  for (const group of pluralGroups(Object.keys(english))) {
    for (const key of group.keys) grouped.add(key);
    const { required, allowed } = pluralCategories(language, group.type);
    const source = `${group.base}${group.infix}_other`;
    for (const category of allowed) {
      expected.set(`${group.base}${group.infix}_${category}`, { required: required.has(category), source, plural: category });
    }
    // A form English has may stand in any language, even one whose counts never select
    // it (Japanese "one" repeats its "other" text), so every file can hold English's keys.
    for (const key of group.keys) {
      if (!expected.has(key)) expected.set(key, { required: false, source, plural: PLURAL_KEY.exec(key)[3] });
    }
  }
  for (const key of Object.keys(english)) {
    if (!grouped.has(key)) expected.set(key, { required: true, source: key, plural: null });
  }
  return expected;
}

const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

/** Problems of one language's namespace against English: [{ key, kind, detail }]. */
export function compareNamespace(english, translated, language) {
  const problems = [];
  const expected = expectedKeys(english, language);
  for (const [key, rule] of expected) {
    if (rule.required && !(key in translated))
      problems.push({ key, kind: 'missing', detail: `English: ${JSON.stringify(english[rule.source])}` });
  }
  for (const [key, value] of Object.entries(translated)) {
    const rule = expected.get(key);
    if (!rule) {
      problems.push({ key, kind: 'extra', detail: 'English has no such key' });
      continue;
    }
    if (typeof value !== 'string') {
      problems.push({ key, kind: 'not-text', detail: `a ${Array.isArray(value) ? 'list' : typeof value}, not a text` });
      continue;
    }
    let want = placeholders(english[rule.source]);
    let got = placeholders(value);
    // A plural form other than "other" may leave the count to its words ("одна игра").
    if (rule.plural && rule.plural !== 'other') {
      want = want.filter((n) => n !== 'count');
      got = got.filter((n) => n !== 'count');
    }
    if (!same(want, got))
      problems.push({
        key,
        kind: 'placeholders',
        detail: `{{${got.join('}}, {{')}}} where English has {{${want.join('}}, {{')}}}`.replace(/\{\{\}\}/g, 'none'),
      });
  }
  return problems;
}

function readObject(file) {
  const data = JSON.parse(readFileSync(file, 'utf8'));
  if (data === null || typeof data !== 'object' || Array.isArray(data)) throw new Error('not a JSON object');
  return data;
}

/** Every problem of the locale tree: [{ language, namespace, key, kind, detail }]. */
export function checkLocales(dir = LOCALES_DIR, reference = REFERENCE_LANGUAGE) {
  const problems = [];
  const refDir = path.join(dir, reference);
  if (!existsSync(refDir)) return [{ language: reference, namespace: '', key: '', kind: 'missing-language', detail: refDir }];
  const namespaces = readdirSync(refDir)
    .filter((f) => f.endsWith('.json'))
    .map((f) => f.slice(0, -5))
    .sort();
  const languages = readdirSync(dir)
    .filter((l) => l !== reference && statSync(path.join(dir, l)).isDirectory())
    .sort();
  const english = {};
  for (const ns of namespaces) {
    try {
      english[ns] = readObject(path.join(refDir, `${ns}.json`));
    } catch (err) {
      problems.push({ language: reference, namespace: ns, key: '', kind: 'unreadable', detail: err.message });
    }
  }
  for (const language of languages) {
    const files = new Set(
      readdirSync(path.join(dir, language))
        .filter((f) => f.endsWith('.json'))
        .map((f) => f.slice(0, -5)),
    );
    for (const ns of files) {
      if (!namespaces.includes(ns))
        problems.push({ language, namespace: ns, key: '', kind: 'extra-namespace', detail: `no ${reference}/${ns}.json` });
    }
    for (const ns of namespaces) {
      if (!english[ns]) continue;
      if (!files.has(ns)) {
        problems.push({ language, namespace: ns, key: '', kind: 'missing-namespace', detail: `no ${language}/${ns}.json` });
        continue;
      }
      let translated;
      try {
        translated = readObject(path.join(dir, language, `${ns}.json`));
      } catch (err) {
        problems.push({ language, namespace: ns, key: '', kind: 'unreadable', detail: err.message });
        continue;
      }
      for (const p of compareNamespace(english[ns], translated, language)) problems.push({ language, namespace: ns, ...p });
    }
  }
  return problems;
}

export function formatProblem(p) {
  const where = `${p.language}/${p.namespace}${p.namespace ? '.json' : ''}${p.key ? ` "${p.key}"` : ''}`;
  return `${where}: ${p.kind} (${p.detail})`;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const dir = process.argv[2] ? path.resolve(process.argv[2]) : LOCALES_DIR;
  const problems = checkLocales(dir);
  if (problems.length) {
    for (const p of problems) console.error(formatProblem(p));
    console.error(`${problems.length} locale problem(s): every language needs the English keys, no others, with the same {{placeholders}}`);
    process.exit(1);
  }
  console.log(`locale texts: every language matches ${REFERENCE_LANGUAGE}`);
}
