import { describe, expect, it } from 'vitest';
import type { QueueItem } from '../agent/types';
import { attachmentCount, dropIndex, moveId } from './queueRules';

const item = (over: Partial<QueueItem>): QueueItem => ({ id: 1, prompt: 'p', position: 0, status: 'pending', ...over });

describe('queued prompt list', () => {
  it.each([
    ['nothing attached', {}, 0],
    ['two styles and a screenshot', { style_reference_urls: ['a', 'b'], screenshot_urls: ['s'] }, 3],
    ['a character reference and assets', { omni_reference_url: 'o', asset_ids: [4, 5] }, 3],
    ['an empty character reference', { omni_reference_url: '' }, 0],
  ])('counts attachments: %s', (_, over, count) => {
    expect(attachmentCount(item(over))).toBe(count);
  });

  it.each([
    [[1, 2, 3, 4], 0, 2, [2, 3, 1, 4]],
    [[1, 2, 3, 4], 3, 0, [4, 1, 2, 3]],
    [[1, 2, 3], 1, 1, [1, 2, 3]],
    [[1, 2, 3], 0, 9, [2, 3, 1]],
    [[1, 2, 3], -2, 2, [2, 3, 1]],
  ])('moves %j from %i to %i', (ids, from, to, out) => {
    expect(moveId(ids, from, to)).toEqual(out);
  });

  const rows = [0, 40, 80, 120].map((top) => ({ top, height: 40 }));
  it.each([
    ['above everything', -10, 2, 0],
    ["just above the second row's middle", 59, 0, 0],
    ["past the second row's middle", 61, 0, 1],
    ['over its own row', 100, 2, 2],
    ['below everything', 500, 0, 3],
    ['the last row dragged up past the first middle', 21, 3, 1],
  ])('drops %s', (_, y, dragged, index) => {
    expect(dropIndex(y, rows, dragged)).toBe(index);
  });
});
