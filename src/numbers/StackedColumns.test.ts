import { segmentPath } from './StackedColumns';

describe('a column segment', () => {
  it.each([
    ['nothing for no height', 10, 20, 8, 0, true, ''],
    ['a plain box below the top', 10, 20, 8, 30, false, 'M10 20h8v30h-8Z'],
    ['rounded top corners, radius 4', 10, 20, 8, 30, true, 'M10 24a4 4 0 0 1 4 -4h0a4 4 0 0 1 4 4v26h-8Z'],
    ['a narrow bar rounds by half its width', 0, 0, 2, 10, true, 'M0 1a1 1 0 0 1 1 -1h0a1 1 0 0 1 1 1v9h-2Z'],
    [
      'a short segment rounds no deeper than its height',
      0,
      0,
      10,
      1.5,
      true,
      'M0 1.5a1.5 1.5 0 0 1 1.5 -1.5h7a1.5 1.5 0 0 1 1.5 1.5v0h-10Z',
    ],
  ])('%s', (_name, x, top, w, h, rounded, d) => {
    expect(segmentPath(x, top, w, h, rounded)).toBe(d);
  });
});
