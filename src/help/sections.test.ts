import { describe, expect, it } from 'vitest';
import { activeSection, guideUrl } from './sections';

describe('help contents', () => {
  it.each([
    [
      'two headings in the upper band: the higher one',
      [
        { id: 'b', isIntersecting: true, top: 120 },
        { id: 'a', isIntersecting: true, top: 40 },
      ],
      'x',
      'a',
    ],
    [
      'one heading leaves, one stays',
      [
        { id: 'a', isIntersecting: false, top: -10 },
        { id: 'b', isIntersecting: true, top: 90 },
      ],
      'a',
      'b',
    ],
    ['nothing in the band keeps the current one', [{ id: 'a', isIntersecting: false, top: -300 }], 'c', 'c'],
    ['no report keeps the current one', [], 'what-is-korvel', 'what-is-korvel'],
  ])('%s', (_name, entries, current, expected) => {
    expect(activeSection(entries, current)).toBe(expected);
  });

  it.each([
    ['https://docs.korvel.example', '/quickstart', 'https://docs.korvel.example/quickstart'],
    ['https://docs.korvel.example/', '/building/plan-mode', 'https://docs.korvel.example/building/plan-mode'],
  ])('guide address of %s + %s', (base, path, expected) => {
    expect(guideUrl(path, base)).toBe(expected);
  });
});
