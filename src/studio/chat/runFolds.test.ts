import { describe, expect, it } from 'vitest';
import type { FeedBlock } from './feed';
import { allWorkFolded, foldDuration, foldKey, foldSpans } from './runFolds';

const at = (s: number) => new Date(Date.UTC(2026, 0, 1, 0, 0, s)).toISOString();
const work = (key: string, s = 0, tool = 'Read'): FeedBlock => ({
  kind: 'phase_group',
  key,
  anchorTs: null,
  entries: [{ type: 'tool_use', tool_name: tool, timestamp: at(s) }],
});
const text = (key: string, s = 0): FeedBlock => ({ kind: 'entry', key, entry: { type: 'text', content: key, timestamp: at(s) } });
const player = (key: string): FeedBlock => ({ kind: 'entry', key, entry: { type: 'player_message', content: key } });
const spans = (blocks: FeedBlock[]) =>
  foldSpans(blocks)
    .map((s) =>
      s.fold
        ? `[${blocks
            .slice(s.start, s.end)
            .map((b) => b.key)
            .join(' ')}]`
        : blocks[s.index].key,
    )
    .join(' ');

describe('folding a finished run', () => {
  it.each([
    ['work, a note, work and the answer', [work('w1'), text('t1'), work('w2'), text('answer')], '[w1 t1 w2] answer'],
    ['a single work block before the answer', [work('w1'), text('answer')], 'w1 answer'],
    ["split at the user's message", [work('w1'), work('w2'), player('p'), work('w3'), text('answer')], '[w1 w2] p w3 answer'],
    [
      'commands after the answer fold on their own',
      [work('w1'), work('w2'), text('answer'), work('c1', 0, 'system_command'), work('c2', 0, 'system_command')],
      '[w1 w2] answer [c1 c2]',
    ],
    ['other work after the last text: the whole run folds', [work('w1'), text('t1'), work('w2')], '[w1 t1 w2]'],
    ['no text at all', [work('w1'), work('w2')], '[w1 w2]'],
    ['empty', [], ''],
  ])('%s', (_, blocks, want) => expect(spans(blocks)).toBe(want));

  it.each([
    ['from its own start', 0, 2, 40_000],
    ['from the row before it', 1, 3, 70_000],
    ['under a second is none', 2, 3, null],
  ])('duration %s', (_, start, end, want) => {
    const blocks = [work('a', 0), work('b', 40), work('c', 70)];
    blocks[2] = { ...blocks[2], entries: [{ type: 'tool_use', timestamp: at(70) }] } as FeedBlock;
    if (want === null) blocks[1] = work('b', 70);
    expect(foldDuration(blocks, start, end)).toBe(want);
  });

  // A truncated log starts late: the run's first entry (its bookend) gives the start.
  it.each([
    ['a run start before the rows held', 0, 2, -20, 60_000],
    ['a run start after the first row is not used', 0, 2, 10, 40_000],
    ['a fold after the first row keeps the row before it', 1, 3, -20, 70_000],
    ['no known start', 0, 2, undefined, 40_000],
  ])('duration with %s', (_, start, end, runStartS, want) => {
    const blocks = [work('a', 0), work('b', 40), work('c', 70)];
    const runStart = runStartS === undefined ? undefined : Date.parse(at(0)) + runStartS * 1000;
    expect(foldDuration(blocks, start, end, runStart)).toBe(want);
  });
});

describe('a run whose work is all folded away', () => {
  const blocks = [work('w1'), work('w2'), text('answer'), work('c1', 0, 'system_command')];
  const spans = foldSpans(blocks);
  const fold = spans.find((s) => s.fold) as Extract<(typeof spans)[number], { fold: true }>;
  it.each([
    ['all folds closed, a lone work row left open: its rows need the pages', blocks, undefined, false],
    ['every work block folded and closed', blocks.slice(0, 3), undefined, true],
    ['a fold opened', blocks.slice(0, 3), new Set([foldKey('r', blocks, fold)]), false],
    ['an answer alone', [text('answer')], undefined, true],
  ])('%s', (_, list, open, want) => expect(allWorkFolded(list, foldSpans(list), 'r', open)).toBe(want));
});
