// @vitest-environment node
// Every symbol the interface draws as text must exist in Debian's default sans font;
// anything else shows as an empty box in the desktop window and belongs in the icon set.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';

const FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
const SRC = path.resolve(__dirname, '../..');

/** The font's coverage as [first, last] code point ranges, read by fontconfig. */
function coverage(file: string): Array<[number, number]> {
  const text = execFileSync('fc-query', ['--format', '%{charset}', file], { encoding: 'utf8' });
  return text
    .trim()
    .split(/\s+/)
    .map((part) => {
      const [a, b = a] = part.split('-');
      return [parseInt(a, 16), parseInt(b, 16)] as [number, number];
    });
}

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) return sourceFiles(full);
    return /\.tsx$/.test(name) && !/\.test\.tsx$/.test(name) ? [full] : [];
  });
}

/** Pictographs and symbols drawn as text: arrows, shapes, dingbats, emoji and beyond. */
const isSymbol = (cp: number) => cp >= 0x2190 && !(cp >= 0x3000 && cp <= 0xfaff);

describe('glyphs drawn as text', () => {
  it("exist in Debian's default sans font", () => {
    const ranges = coverage(FONT);
    const covered = (cp: number) => ranges.some(([a, b]) => cp >= a && cp <= b);
    const missing: string[] = [];
    for (const file of sourceFiles(SRC)) {
      const lines = readFileSync(file, 'utf8').split('\n');
      lines.forEach((line, i) => {
        if (/^\s*(\/\/|\*|\/\*)/.test(line)) return;
        for (const ch of line) {
          const cp = ch.codePointAt(0)!;
          if (isSymbol(cp) && !covered(cp)) missing.push(`${path.relative(SRC, file)}:${i + 1} U+${cp.toString(16).toUpperCase()} ${ch}`);
        }
      });
    }
    expect(missing).toEqual([]);
  });
});
