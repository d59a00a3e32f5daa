import { describe, expect, test } from 'vitest';
import {
  centredScrollLeft,
  clampIndex,
  eagerThumb,
  nearestToCentre,
  preloadIndices,
  stripPadding,
  thumbWidth,
  viewerKey,
  wheelShift,
} from './conceptStrip';

describe('the thumbnail strip', () => {
  test.each([
    // strip, thumb → padding on each end
    [600, 80, 260],
    [601, 80, 261], // half of 521 rounds up
    [599, 72, 264], // half of 527 rounds up
    [80, 80, 0],
    [50, 80, 0], // a strip narrower than a thumbnail gets no negative padding
  ])('a %i px strip with %i px thumbnails is padded by %i px', (strip, thumb, padding) => expect(stripPadding(strip, thumb)).toBe(padding));

  test.each([
    [1023, 72],
    [1024, 80],
    [1440, 80],
  ])('a %i px window has %i px thumbnails', (win, width) => expect(thumbWidth(win)).toBe(width));

  test('with the padding, every thumbnail (the first and the last too) can sit in the centre', () => {
    const strip = 600;
    const thumb = 80;
    const pad = stripPadding(strip, thumb);
    const lefts = Array.from({ length: 5 }, (_, i) => pad + i * (thumb + 8));
    const centres = lefts.map((l) => l + thumb / 2);
    for (const [i, left] of lefts.entries()) {
      const scroll = centredScrollLeft(left, thumb, strip);
      expect(scroll + strip / 2).toBe(centres[i]);
      expect(nearestToCentre(centres, scroll, strip)).toBe(i);
    }
    expect(centredScrollLeft(lefts[0], thumb, strip)).toBe(0);
  });

  test.each([
    ['exactly on a centre', 88, 1],
    ['just short of half way to the next', 88 + 43, 1],
    ['past half way', 88 + 45, 2],
    ['on a tie, the first', 44, 0],
    ['before the first', -500, 0],
    ['beyond the last', 10_000, 3],
  ])('nearest to the centre: %s', (_, scroll, index) => {
    // Centres 300, 388, 476, 564 in a 600 px strip: scroll s puts s + 300 in the middle.
    expect(nearestToCentre([300, 388, 476, 564], scroll, 600)).toBe(index);
  });

  test.each([
    [-3, 5, 0],
    [2, 5, 2],
    [9, 5, 4],
    [2.7, 5, 2],
    [3, 0, 0],
  ])('index %d of %d clamps to %d', (index, count, out) => expect(clampIndex(index, count)).toBe(out));
});

describe('the viewer keys, wheel and loading', () => {
  test.each([
    ['Escape', { close: true }],
    ['ArrowRight', { move: 1 }],
    ['ArrowDown', { move: 1 }],
    ['PageDown', { move: 1 }],
    ['ArrowLeft', { move: -1 }],
    ['ArrowUp', { move: -1 }],
    ['PageUp', { move: -1 }],
    ['Enter', null],
    ['Home', null],
  ])('%s → %j', (key, out) => expect(viewerKey(key)).toEqual(out));

  test('a wheel moves the strip by both deltas', () => {
    expect(wheelShift(0, 120)).toBe(120);
    expect(wheelShift(-30, 10)).toBe(-20);
  });

  test.each([
    ['one each side', 5, 10, false, [4, 6]],
    ['at the start, only the next', 0, 10, false, [1]],
    ['at the end, only the previous', 9, 10, false, [8]],
    ['eight each side with reduced motion, within the list', 3, 20, true, [2, 4, 1, 5, 0, 6, 7, 8, 9, 10, 11]],
    ['a single concept preloads nothing', 0, 1, true, []],
  ])('preloading: %s', (_, index, count, reduced, out) => expect(preloadIndices(index, count, reduced)).toEqual(out));

  test.each([
    [10, 2, true],
    [10, 18, true],
    [10, 19, false],
    [0, 9, false],
  ])('opened at %i, thumbnail %i loads eagerly: %s', (opening, index, eager) => expect(eagerThumb(index, opening)).toBe(eager));
});
