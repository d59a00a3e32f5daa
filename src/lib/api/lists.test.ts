import { cursorOf, nextPageOf, readList, readPage } from './lists';

describe('list readers', () => {
  test.each<[string, unknown, unknown[]]>([
    ['bare array', [1, 2], [1, 2]],
    ['results page', { results: [3], next: null, count: 1 }, [3]],
    ['results wins over other arrays', { results: [4], items: [9] }, [4]],
    ['results not an array', { results: null }, []],
    ['plain object', { detail: 'x' }, []],
    ['null body', null, []],
    ['text body', '<html>', []],
  ])('%s', (_name, body, items) => {
    expect(readList(body)).toEqual(items);
  });

  test.each<[string, unknown, ReturnType<typeof nextPageOf>]>([
    [
      'next URL with cursor',
      { results: [], next: 'https://api.test/api/games/?cursor=cD0yMA%3D%3D&x=1' },
      { kind: 'cursor', cursor: 'cD0yMA==' },
    ],
    ['relative next URL', { results: [], next: '/api/games/?cursor=abc' }, { kind: 'cursor', cursor: 'abc' }],
    ['next as the cursor itself', { results: [], next: 'opaque123' }, { kind: 'cursor', cursor: 'opaque123' }],
    ['next null', { results: [], next: null }, null],
    ['has_next true', { results: [1], has_next: true, next_page: 3 }, { kind: 'page', page: 3 }],
    ['has_next false', { results: [1], has_next: false, next_page: 3 }, null],
    ['next_before', { results: [1], next_before: '2026-01-01T00:00:00Z' }, { kind: 'before', before: '2026-01-01T00:00:00Z' }],
    ['next_before null', { results: [1], next_before: null }, null],
    ['offset with more', { results: [1, 2], offset: 0, limit: 2, total: 5 }, { kind: 'offset', offset: 2 }],
    ['offset capped by server', { results: [1], offset: 4, limit: 50, total: 5 }, null],
    ['offset empty page', { results: [], offset: 10, limit: 5, total: 20 }, null],
    ['bare array', [1, 2, 3], null],
  ])('next page: %s', (_name, body, expected) => {
    expect(nextPageOf(body)).toEqual(expected);
  });

  test('readPage gives items, next and count', () => {
    expect(readPage({ results: [1], next: '/x/?cursor=2', count: 9 })).toEqual({
      items: [1],
      next: { kind: 'cursor', cursor: '2' },
      count: 9,
    });
    expect(readPage({ results: [1], offset: 0, limit: 1, total: 3 }).count).toBe(3);
    expect(readPage([1, 2]).count).toBe(2);
  });

  test('cursorOf keeps an unparsable value', () => {
    expect(cursorOf('http://[bad')).toBe('http://[bad');
  });
});
