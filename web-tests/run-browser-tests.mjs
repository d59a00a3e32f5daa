// Runs the browser suites in Debian's Chromium. Suites live beside this file as
// *.browser.mjs and export a default async function(ctx).
import { readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const dir = path.dirname(fileURLToPath(import.meta.url));
const suites = readdirSync(dir).filter((f) => f.endsWith('.browser.mjs')).sort();
let passed = 0;
let failed = 0;
for (const file of suites) {
  const mod = await import(path.join(dir, file));
  try {
    await mod.default();
    passed++;
    console.log(`ok ${file}`);
  } catch (err) {
    failed++;
    console.error(`FAIL ${file}\n${err?.stack ?? err}`);
  }
}
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
