import { apiPath, checkSegment, seg, tryApiPath, type PathSegment } from './apiPath';
import { isNotFound } from './errors';

describe('path segments', () => {
  test.each<[string, PathSegment, string | null]>([
    ['decimal id', seg.id('123'), '123'],
    ['numeric id', seg.id(42), '42'],
    ['zero id', seg.id(0), '0'],
    ['negative number', seg.id(-1), null],
    ['fractional number', seg.id(1.5), null],
    ['NaN', seg.id(Number.NaN), null],
    ['signed text', seg.id('+12'), null],
    ['hex id', seg.id('0x1f'), null],
    ['exponent', seg.id('1e3'), null],
    ['id with slash', seg.id('12/../admin'), null],
    ['id with space', seg.id(' 12'), null],
    ['empty id', seg.id(''), null],
    ['undefined', seg.id(undefined), null],
    ['object', seg.id({ toString: () => '1' }), null],
    ['dot', seg.token('.'), null],
    ['dot dot', seg.token('..'), null],
    ['encoded dot dot', seg.token('%2e%2e'), null],
    ['mixed encoded dot dot', seg.token('.%2E'), null],
    ['encoded slash', seg.slug('a%2Fb'), null],
    ['double encoded', seg.token('%252e%252e'), null],
    ['token', seg.token('AbC-123_x.y~z'), 'AbC-123_x.y~z'],
    ['token with query', seg.token('abc?x=1'), null],
    ['token with hash', seg.token('abc#frag'), null],
    ['username', seg.username('ada.lovelace+1@x'), encodeURIComponent('ada.lovelace+1@x')],
    ['username dot dot', seg.username('..'), null],
    ['username with slash', seg.username('ada/../x'), null],
    ['slug', seg.slug('moon-miner_2'), 'moon-miner_2'],
    ['slug with dot', seg.slug('moon.miner'), null],
    ['slug unicode', seg.slug('mónde'), null],
    ['backslash', seg.slug('a\\b'), null],
    ['engine name with a space', seg.name('Moon Miner'), 'Moon%20Miner'],
    ['engine name with a slash', seg.name('a/b'), null],
    ['engine name dot-dot', seg.name('..'), null],
    ['engine name starting with a dot', seg.name('.hidden'), null],
    ['number as token', seg.token(12), null],
  ])('%s', (_name, segment, expected) => {
    expect(checkSegment(segment)).toBe(expected);
  });
});

describe('apiPath', () => {
  test('joins literal parts and checked segments, ending in "/"', () => {
    expect(apiPath`/games/${seg.id('7')}/files`).toBe('/games/7/files/');
    expect(apiPath`/users/${seg.username('a@b')}/`).toBe('/users/a%40b/');
    expect(apiPath`games/`).toBe('/games/');
  });

  test('a refused segment is a local not-found error and builds nothing', () => {
    let caught: unknown;
    try {
      apiPath`/games/${seg.id('../users/me')}/`;
    } catch (error) {
      caught = error;
    }
    expect(isNotFound(caught)).toBe(true);
    expect(tryApiPath`/games/${seg.id('..')}/`).toBeNull();
  });

  test('a bare value in place of a segment is refused', () => {
    const raw = '12' as unknown as PathSegment;
    expect(tryApiPath`/games/${raw}/`).toBeNull();
  });
});
