import { describe, expect, it } from 'vitest';
import { openFoldsOf, toggleFold } from './openFolds';

describe('open folds', () => {
  it("toggles per game and run, leaving the other runs' sets as they were", () => {
    toggleFold(7, 'r1', 'fold:r1:a');
    const r1 = openFoldsOf(7).get('r1');
    toggleFold(7, 'r2', 'fold:r2:a');
    expect(openFoldsOf(7).get('r1')).toBe(r1);
    expect([...openFoldsOf(7).get('r2')!]).toEqual(['fold:r2:a']);
    expect(openFoldsOf(8).size).toBe(0);
    toggleFold(7, 'r2', 'fold:r2:a');
    expect(openFoldsOf(7).has('r2')).toBe(false);
  });
});
