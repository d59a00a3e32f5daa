#!/usr/bin/env node
// Every text key the code reads must be in the English locale files, or the interface
// shows the English carried in code (or the bare key) in every language. Reads src/
// statically and checks the keys of:
//   - t('key', …) of a useTranslation('ns') binding (also renamed: { t: tk }), of a
//     wrapper around one (useCallback((key, …) => t(key, …))) and of i18n.t(…);
//     'ns:key' and { ns: 'x' } name their namespace; a translator this file did not
//     make (a parameter, ports.t, deps.text) may name a key of any namespace;
//   - the defaults object given to useTexts('ns', DEFAULTS): each of its keys (spreads
//     of other objects followed, also across imports);
//   - pageText('ns', 'key', …), the texts of code outside components (notifications);
//   - <Trans i18nKey="…">.
// A key built at run time (a template with ${…}) must be declared, with its reason, in
// scripts/text-keys-allow.json. Exits 1 and lists every problem.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const DEFAULT_NAMESPACE = 'common';
/** Any namespace: a translator whose namespace this file does not show. */
const ANY = '*';
const SKIP_FILE = /\.(test|bench)\.tsx?$|\.d\.ts$/;

/** English keys by namespace. */
export function englishKeys(localesDir = path.join(root, 'public', 'locales', 'en')) {
  const keys = new Map();
  for (const name of readdirSync(localesDir).filter((f) => f.endsWith('.json'))) {
    keys.set(name.slice(0, -5), new Set(Object.keys(JSON.parse(readFileSync(path.join(localesDir, name), 'utf8')))));
  }
  return keys;
}

function sourceFiles(dir) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) {
      if (name !== 'test' && name !== 'node_modules') out.push(...sourceFiles(full));
    } else if (/\.tsx?$/.test(name) && !SKIP_FILE.test(name)) out.push(full);
  }
  return out;
}

const parsed = new Map();
function parse(file) {
  if (!parsed.has(file)) {
    const kind = file.endsWith('.tsx') ? ts.ScriptKind.TSX : ts.ScriptKind.TS;
    parsed.set(file, ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.Latest, true, kind));
  }
  return parsed.get(file);
}

const literal = (node) => (node && (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) ? node.text : null);
const unwrap = (node) => {
  while (node && (ts.isAsExpression(node) || ts.isSatisfiesExpression(node) || ts.isParenthesizedExpression(node))) node = node.expression;
  return node;
};
const calleeName = (call) => {
  const e = call.expression;
  if (ts.isIdentifier(e)) return e.text;
  if (ts.isPropertyAccessExpression(e)) return e.name.text;
  return null;
};
function walk(node, visit) {
  visit(node);
  ts.forEachChild(node, (child) => walk(child, visit));
}

/** Namespaces named by useTranslation's first argument. */
function translationNamespaces(call) {
  const arg = unwrap(call.arguments[0]);
  if (!arg || arg.kind === ts.SyntaxKind.UndefinedKeyword || (ts.isIdentifier(arg) && arg.text === 'undefined')) return [DEFAULT_NAMESPACE];
  if (literal(arg) !== null) return [literal(arg)];
  if (ts.isArrayLiteralExpression(arg) && arg.elements.length && literal(arg.elements[0]) !== null) return [literal(arg.elements[0])];
  return [ANY];
}

/** Hooks that hand out a useTexts translator (useFooTexts = () => useTexts('ns', …)), with their namespaces. */
function textHooks(files) {
  const hooks = new Map();
  for (const file of files) {
    walk(parse(file), (node) => {
      const named =
        (ts.isVariableDeclaration(node) && ts.isIdentifier(node.name) && node.initializer && node.name.text) ||
        (ts.isFunctionDeclaration(node) && node.name && node.body && node.name.text);
      if (!named || !/^use[A-Z]/.test(named) || named === 'useTexts') return;
      const body = ts.isVariableDeclaration(node) ? node.initializer : node.body;
      walk(body, (inner) => {
        if (ts.isCallExpression(inner) && calleeName(inner) === 'useTexts' && literal(inner.arguments[0]) !== null)
          hooks.set(named, [...new Set([...(hooks.get(named) ?? []), literal(inner.arguments[0])])]);
      });
    });
  }
  return hooks;
}

/** Names bound to translators in a file, each with its namespaces. */
function translatorBindings(sf, hooks = new Map()) {
  const bindings = new Map();
  const bind = (name, namespaces) => bindings.set(name, [...new Set([...(bindings.get(name) ?? []), ...namespaces])]);
  walk(sf, (node) => {
    if (!ts.isVariableDeclaration(node) || !node.initializer) return;
    const init = unwrap(node.initializer);
    if (ts.isCallExpression(init) && calleeName(init) === 'useTranslation' && ts.isObjectBindingPattern(node.name)) {
      for (const el of node.name.elements) {
        const from = el.propertyName ? el.propertyName.getText(sf) : el.name.getText(sf);
        if (from === 't') bind(el.name.getText(sf), translationNamespaces(init));
      }
    } else if (ts.isCallExpression(init) && calleeName(init) === 'useTexts' && ts.isIdentifier(node.name)) {
      const ns = literal(init.arguments[0]);
      bind(node.name.text, [ns ?? ANY]);
    } else if (ts.isCallExpression(init) && hooks.has(calleeName(init)) && ts.isIdentifier(node.name)) {
      bind(node.name.text, hooks.get(calleeName(init)));
    }
  });
  // Wrappers: a function whose body hands its first parameter to a translator as the key.
  walk(sf, (node) => {
    if (!ts.isVariableDeclaration(node) || !ts.isIdentifier(node.name) || !node.initializer) return;
    const wrapper = node.name.text;
    let fn = unwrap(node.initializer);
    if (ts.isCallExpression(fn) && calleeName(fn) === 'useCallback') fn = unwrap(fn.arguments[0]);
    if (!fn || !(ts.isArrowFunction(fn) || ts.isFunctionExpression(fn)) || !fn.parameters.length) return;
    const param = fn.parameters[0].name.getText(sf);
    walk(fn.body, (inner) => {
      if (!ts.isCallExpression(inner) || !inner.arguments.length) return;
      const callee = calleeName(inner);
      if (!callee || !bindings.has(callee) || ts.isPropertyAccessExpression(inner.expression)) return;
      if (ts.isIdentifier(inner.arguments[0]) && inner.arguments[0].text === param) bind(wrapper, bindings.get(callee));
    });
  });
  return bindings;
}

/** The namespace an options argument names ({ ns: 'x' }), if any. */
function optionsNamespace(call) {
  for (const arg of call.arguments.slice(1)) {
    const obj = unwrap(arg);
    if (!obj || !ts.isObjectLiteralExpression(obj)) continue;
    for (const p of obj.properties) {
      if (ts.isPropertyAssignment(p) && p.name.getText() === 'ns' && literal(unwrap(p.initializer)) !== null)
        return literal(unwrap(p.initializer));
    }
  }
  return null;
}

function resolveImport(fromFile, spec) {
  if (!spec.startsWith('.')) return null;
  const base = path.resolve(path.dirname(fromFile), spec);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, path.join(base, 'index.ts'), path.join(base, 'index.tsx')]) {
    if (existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  }
  return null;
}

/** The object literal a name stands for in a file: declared there, imported, or re-exported. */
function findObject(file, name, seen = new Set()) {
  const id = `${file}#${name}`;
  if (seen.has(id)) return null;
  seen.add(id);
  const sf = parse(file);
  let found = null;
  walk(sf, (node) => {
    if (found) return;
    if (ts.isVariableDeclaration(node) && ts.isIdentifier(node.name) && node.name.text === name && node.initializer) {
      const init = unwrap(node.initializer);
      if (ts.isObjectLiteralExpression(init)) found = { file, node: init };
    }
  });
  if (found) return found;
  for (const stmt of sf.statements) {
    const spec =
      (ts.isImportDeclaration(stmt) || ts.isExportDeclaration(stmt)) && stmt.moduleSpecifier ? literal(stmt.moduleSpecifier) : null;
    if (!spec) continue;
    const names = ts.isImportDeclaration(stmt) ? stmt.importClause?.namedBindings : stmt.exportClause;
    if (!names || (!ts.isNamedImports(names) && !ts.isNamedExports(names))) continue;
    for (const el of names.elements) {
      if (el.name.text !== name) continue;
      const target = resolveImport(file, spec);
      if (target) return findObject(target, el.propertyName ? el.propertyName.text : name, seen);
    }
  }
  return null;
}

/** The keys of a defaults object, following spreads; null when some part is not static. */
function objectKeys(found, seen = new Set()) {
  const keys = [];
  for (const p of found.node.properties) {
    if (ts.isSpreadAssignment(p)) {
      const spread = unwrap(p.expression);
      const inner = ts.isIdentifier(spread) ? findObject(found.file, spread.text, seen) : null;
      if (!inner) return null;
      const more = objectKeys(inner, seen);
      if (!more) return null;
      keys.push(...more);
    } else if (p.name && (ts.isStringLiteral(p.name) || ts.isIdentifier(p.name) || ts.isNumericLiteral(p.name))) {
      keys.push({ key: p.name.text, file: found.file, node: p });
    } else return null;
  }
  return keys;
}

function keyExists(english, namespace, key) {
  const has = (ns) => {
    const keys = english.get(ns);
    return !!keys && (keys.has(key) || keys.has(`${key}_other`) || keys.has(`${key}_one`));
  };
  return namespace === ANY ? [...english.keys()].some(has) : has(namespace);
}

/** A run-time key as its pattern: the template's fixed parts around "*". */
function templatePattern(node) {
  if (!ts.isTemplateExpression(node)) return null;
  return node.head.text + node.templateSpans.map((s) => `*${s.literal.text}`).join('');
}

function where(file, node) {
  const sf = node.getSourceFile();
  const { line } = sf.getLineAndCharacterOfPosition(node.getStart(sf));
  return `${path.relative(root, file)}:${line + 1}`;
}

/** Checks one key use; a qualified "ns:key" names its own namespace. */
function checkKey(ctx, file, node, rawKey, namespaces) {
  let key = rawKey;
  let spaces = namespaces;
  const colon = rawKey.indexOf(':');
  if (colon > 0 && ctx.english.has(rawKey.slice(0, colon))) {
    spaces = [rawKey.slice(0, colon)];
    key = rawKey.slice(colon + 1);
  }
  if (spaces.some((ns) => keyExists(ctx.english, ns, key))) return;
  const fix = spaces.includes(ANY)
    ? 'is in no English locale file; add it to public/locales/en/<its namespace>.json'
    : `is not in ${spaces.map((ns) => `public/locales/en/${ns}.json`).join(' or ')}; add it there`;
  ctx.problems.push(`${where(file, node)}: text key "${key}" ${fix} (and in every language)`);
}

function checkKeyArgument(ctx, file, arg, namespaces) {
  const node = unwrap(arg);
  if (!node) return;
  const key = literal(node);
  if (key !== null) return checkKey(ctx, file, node, key, namespaces);
  if (ts.isConditionalExpression(node)) {
    checkKeyArgument(ctx, file, node.whenTrue, namespaces);
    return checkKeyArgument(ctx, file, node.whenFalse, namespaces);
  }
  const pattern = templatePattern(node);
  if (pattern === null) return; // a key held in a variable was checked where it was written, if anywhere
  const rel = path.relative(root, file);
  const entry = ctx.allowed.find((a) => a.file === rel && a.key === pattern);
  if (!entry) {
    ctx.problems.push(
      `${where(file, node)}: text key built at run time ("${pattern}"); declare it with its reason in scripts/text-keys-allow.json`,
    );
    return;
  }
  entry.used = true;
  if (!patternMatches(ctx.english, namespaces, pattern)) {
    ctx.problems.push(`${where(file, node)}: no key of ${namespaces.join(' or ')} fits the run-time key "${pattern}"`);
  }
}

/** Whether some English key of the namespaces fits a run-time key's pattern. */
function patternMatches(english, namespaces, pattern) {
  const re = new RegExp(
    `^${pattern
      .split('*')
      .map((part) => part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'))
      .join('[^.]+')}(_[a-z]+)?$`,
  );
  const spaces = namespaces.includes(ANY) ? [...english.keys()] : namespaces;
  return spaces.some((ns) => [...(english.get(ns) ?? [])].some((key) => re.test(key)));
}

function checkFile(ctx, file) {
  const sf = parse(file);
  const bindings = translatorBindings(sf, ctx.hooks);
  walk(sf, (node) => {
    if (ts.isJsxAttribute(node) && node.name.getText(sf) === 'i18nKey' && node.initializer) {
      const value = ts.isJsxExpression(node.initializer) ? node.initializer.expression : node.initializer;
      const own = [...bindings.values()].flat();
      return checkKeyArgument(ctx, file, value, own.length ? own : [DEFAULT_NAMESPACE]);
    }
    if (!ts.isCallExpression(node) || !node.arguments.length) return;
    const name = calleeName(node);
    const member = ts.isPropertyAccessExpression(node.expression);
    if (name === 'useTexts') return checkDefaults(ctx, file, node);
    if (name === 'pageText' && !member) return checkKeyArgument(ctx, file, node.arguments[1], [literal(node.arguments[0]) ?? ANY]);
    let namespaces = null;
    if (!member && bindings.has(name)) namespaces = bindings.get(name);
    else if (name === 't' || (member && name === 'text')) namespaces = [ANY];
    if (!namespaces) return;
    const fromOptions = optionsNamespace(node);
    checkKeyArgument(ctx, file, node.arguments[0], fromOptions ? [fromOptions] : namespaces);
  });
}

function checkDefaults(ctx, file, call) {
  const ns = literal(call.arguments[0]);
  const defaults = unwrap(call.arguments[1]);
  if (ns === null || !defaults) return;
  const found = ts.isIdentifier(defaults)
    ? findObject(file, defaults.text)
    : ts.isObjectLiteralExpression(defaults)
      ? { file, node: defaults }
      : null;
  const keys = found ? objectKeys(found) : null;
  if (!keys) {
    if (!ts.isIdentifier(defaults) || !/^[a-z]/.test(defaults.text))
      ctx.problems.push(`${where(file, call)}: the defaults given to useTexts are not a plain object of keys; the check cannot read them`);
    return;
  }
  for (const k of keys) checkKey(ctx, k.file, k.node, k.key, [ns]);
}

export function checkTextKeys({ srcDir = path.join(root, 'src'), english = englishKeys(), allowed = readAllowList() } = {}) {
  const files = sourceFiles(srcDir);
  const ctx = { english, allowed, hooks: textHooks(files), problems: [] };
  for (const file of files) checkFile(ctx, file);
  const checked = path.relative(root, srcDir);
  for (const entry of allowed) {
    if (!entry.used && (checked === '' || !path.relative(checked, entry.file).startsWith('..')))
      ctx.problems.push(`scripts/text-keys-allow.json: "${entry.key}" is no longer built in ${entry.file}; remove the entry`);
  }
  return [...new Set(ctx.problems)];
}

function readAllowList(file = path.join(root, 'scripts', 'text-keys-allow.json')) {
  if (!existsSync(file)) return [];
  const list = JSON.parse(readFileSync(file, 'utf8'));
  for (const entry of list) {
    if (!entry.file || !entry.key || !entry.reason) throw new Error(`${path.relative(root, file)}: every entry needs file, key and reason`);
  }
  return list;
}

// Optional arguments (tests): the source folder and the English locale folder to read.
if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [srcDir, localesDir] = process.argv.slice(2);
  const problems = checkTextKeys({
    ...(srcDir ? { srcDir: path.resolve(srcDir) } : {}),
    ...(localesDir ? { english: englishKeys(path.resolve(localesDir)) } : {}),
  });
  for (const p of problems) console.error(p);
  if (problems.length) {
    console.error(`text keys: ${problems.length} problem(s)`);
    process.exit(1);
  }
  console.log('text keys: every key the code reads is in the English files');
}
