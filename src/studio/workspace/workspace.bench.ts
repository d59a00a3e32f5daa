// Quick open and the tree over 10,000 paths, beside plain anchors over the same list:
// `npx vitest bench --run src/studio/workspace/workspace.bench.ts`.
import { bench, describe } from 'vitest';
import { rankPaths } from './quickOpen';
import { buildTree } from './tree';

const FOLDERS = ['scripts', 'scenes', 'assets/ui', 'assets/sfx', 'addons_local/tools', 'levels/world1', 'levels/world2'];
const paths = Array.from({ length: 10_000 }, (_, i) => `${FOLDERS[i % FOLDERS.length]}/sub${i % 37}/file_${i}_${(i * 7919) % 1000}.gd`);
const entries = paths.map((path) => ({ path, size: 100 }));

describe('quick open, one keystroke over 10,000 paths', () => {
  bench('anchor: filter by substring', () => {
    const q = 'fil9';
    paths.filter((p) => p.toLowerCase().includes(q));
  });
  bench('rankPaths "fil9"', () => {
    rankPaths(paths, 'fil9', []);
  });
  bench('rankPaths "sw2f" (in-order characters)', () => {
    rankPaths(paths, 'sw2f', []);
  });
});

describe('tree of 10,000 paths', () => {
  bench('anchor: split every path', () => {
    entries.map((e) => e.path.split('/'));
  });
  bench('buildTree', () => {
    buildTree(entries);
  });
});
