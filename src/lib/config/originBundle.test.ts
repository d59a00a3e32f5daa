// @vitest-environment node
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { placeOrigins, STAND_INS, type OriginValues } from '../../../scripts/origin-bundle.mjs';

const VALUES: OriginValues = {
  api: 'http://127.0.0.1:40001',
  site: 'http://127.0.0.1:40002',
  cdn: 'https://cdn.korvel.example',
  play: 'https://play.korvel.example',
  errorDsn: '',
};
const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0xff]);

let dir: string;
beforeEach(() => {
  dir = mkdtempSync(path.join(tmpdir(), 'origin-bundle-'));
});
afterEach(() => rmSync(dir, { recursive: true, force: true }));

/** A small built bundle: the page, a chunk in a subfolder and a binary file. */
function standInBundle(extra: Record<string, string> = {}): string {
  const from = path.join(dir, 'any-origin');
  mkdirSync(path.join(from, 'assets'), { recursive: true });
  writeFileSync(path.join(from, 'index.html'), `<link rel="preconnect" href="${STAND_INS.api}"><link href="${STAND_INS.cdn}">`);
  writeFileSync(
    path.join(from, 'assets', 'settings-Ab12Cd34.js'),
    // The minifier may fold an origin into a longer address; the error DSN names a host of its own.
    `const a=\`${STAND_INS.api}/api\`,s=\`${STAND_INS.site}\`,p=\`${STAND_INS.play}\`;start(c(\`${STAND_INS.errorDsn}\`));`,
  );
  writeFileSync(path.join(from, 'assets', 'logo.png'), PNG);
  for (const [name, text] of Object.entries(extra)) writeFileSync(path.join(from, name), text);
  return from;
}

describe('writing origins into a copy of the stand-in bundle', () => {
  test('every stand-in is replaced, in folded addresses too, and other files are copied as they are', () => {
    const to = placeOrigins(standInBundle(), path.join(dir, 'placed'), VALUES);
    expect(readFileSync(path.join(to, 'index.html'), 'utf8')).toBe(
      '<link rel="preconnect" href="http://127.0.0.1:40001"><link href="https://cdn.korvel.example">',
    );
    expect(readFileSync(path.join(to, 'assets', 'settings-Ab12Cd34.js'), 'utf8')).toBe(
      'const a=`http://127.0.0.1:40001/api`,s=`http://127.0.0.1:40002`,p=`https://play.korvel.example`;start(c(``));',
    );
    expect(readFileSync(path.join(to, 'assets', 'logo.png')).equals(PNG)).toBe(true);
  });

  test('the error DSN is replaced whole (its host is a stand-in of its own)', () => {
    const dsn = 'http://0123456789abcdef0123456789abcdef@127.0.0.1:40001/7';
    const to = placeOrigins(standInBundle(), path.join(dir, 'placed'), { ...VALUES, errorDsn: dsn });
    expect(readFileSync(path.join(to, 'assets', 'settings-Ab12Cd34.js'), 'utf8')).toContain(`c(\`${dsn}\`)`);
  });

  test.each([
    ['a stand-in it does not know', { 'sw.js': 'fetch("http://other.origin-stand-in.invalid/x")' }, VALUES, /stand-in is left in .*sw\.js/],
    ['a stand-in in a file it does not read as text', { 'data.bin': `\u0000${STAND_INS.api}` }, VALUES, /stand-in is left in .*data\.bin/],
    ['a missing value', {}, { ...VALUES, play: undefined } as unknown as OriginValues, /no value for play/],
  ])('fails on %s and leaves an earlier copy as it was', (_what, extra, values, message) => {
    const to = path.join(dir, 'placed');
    placeOrigins(standInBundle(), to, VALUES);
    expect(() => placeOrigins(standInBundle(extra), to, values)).toThrow(message);
    expect(readFileSync(path.join(to, 'index.html'), 'utf8')).toContain('http://127.0.0.1:40001');
    expect(existsSync(path.join(to, 'sw.js'))).toBe(false);
  });
});
