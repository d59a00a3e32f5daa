// The entry page and the auth bridge page must act before any module loads, so they
// run functions of our own modules as inline scripts. A page names the block it needs
// with a one-line placeholder,
//
//   /* korvel-inline: src/lib/pixelGate.js pixel-gate */
//
// and this writes in the module's text between its `/* pixel-gate:start */` and
// `/* pixel-gate:end */` lines. The build does it before anything else reads the page, so
// the page's script hashes are taken over the text it really runs; the unit tests load
// the pages through the same function. A placeholder that names no single block fails.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

const PLACEHOLDER = /\/\* korvel-inline: (\S+) ([a-z0-9-]+) \*\//g;

/**
 * The marked block of a module's text, start and end lines included.
 * @param {string} text
 * @param {string} marker
 * @returns {string[]} every block found (a sound module has exactly one)
 */
export function markedBlocks(text, marker) {
  const re = new RegExp(`/\\* ${marker}:start \\*/[\\s\\S]*?/\\* ${marker}:end \\*/`, 'g');
  return text.match(re) ?? [];
}

/**
 * @param {string} html a page's source
 * @param {(file: string) => string} [read] reads a file named relative to the repository
 * @returns {string} the page with each placeholder replaced by its module's block
 */
export function inlineModuleBlocks(html, read = (file) => readFileSync(path.join(ROOT, file), 'utf8')) {
  return html.replace(PLACEHOLDER, (_all, file, marker) => {
    const found = markedBlocks(read(file), marker);
    if (found.length !== 1) throw new Error(`${file} holds ${found.length} "${marker}" blocks; a page placeholder needs exactly one`);
    return found[0];
  });
}
