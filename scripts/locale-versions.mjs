#!/usr/bin/env node
// Writes the version table of the locale files: for every language and namespace the
// first 10 hex digits of the SHA-256 of public/locales/<lng>/<ns>.json. The table is
// fixed into the bundle so a changed text file gets a new ?v= address.
// `--check` exits 1 when the committed table is stale.
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, writeFileSync, existsSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const localesDir = path.join(root, 'public', 'locales');
const out = path.join(root, 'src', 'lib', 'i18n', 'localeVersions.json');

export function computeVersions(dir = localesDir) {
  const table = {};
  if (!existsSync(dir)) return table;
  for (const lng of readdirSync(dir).sort()) {
    const lngDir = path.join(dir, lng);
    if (!statSync(lngDir).isDirectory()) continue;
    table[lng] = {};
    for (const file of readdirSync(lngDir).sort()) {
      if (!file.endsWith('.json')) continue;
      const hash = createHash('sha256')
        .update(readFileSync(path.join(lngDir, file)))
        .digest('hex');
      table[lng][file.slice(0, -5)] = hash.slice(0, 10);
    }
  }
  return table;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const text = `${JSON.stringify(computeVersions(), null, 2)}\n`;
  if (process.argv.includes('--check')) {
    const current = existsSync(out) ? readFileSync(out, 'utf8') : '';
    if (current !== text) {
      console.error('locale version table is stale: run `node scripts/locale-versions.mjs`');
      process.exit(1);
    }
  } else if (!existsSync(out) || readFileSync(out, 'utf8') !== text) {
    writeFileSync(out, text);
    console.log(`wrote ${path.relative(root, out)}`);
  }
}
