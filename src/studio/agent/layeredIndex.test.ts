import { describe, expect, it } from 'vitest';
import { LayeredIndex } from './layeredIndex';

const keys = (from: number, to: number, tag = '') =>
  new Map(Array.from({ length: to - from }, (_, i) => [from + i, `${tag}${from + i}`] as [number, string]));

describe('layered index', () => {
  it('finds every key of every layer, the newest value winning, and leaves earlier indexes as they were', () => {
    const base = LayeredIndex.of(keys(0, 1000));
    let index = base;
    const versions = [base];
    for (let round = 0; round < 60; round++) {
      index = index.with(keys(1000 + round * 50, 1050 + round * 50));
      versions.push(index);
    }
    index = index.with(new Map([[5, 'five!']]));
    for (const k of [0, 5, 999, 1000, 2345, 3999]) expect(index.get(k)).toBe(k === 5 ? 'five!' : String(k));
    expect(index.get(4000)).toBeUndefined();
    expect(base.get(1000)).toBeUndefined();
    expect(versions[1].get(1049)).toBe('1049');
    expect(versions[1].get(1050)).toBeUndefined();
    expect(versions[60].get(5)).toBe('5');
  });
});
