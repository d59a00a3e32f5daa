// Folding a finished run's feed in the simple display mode: the work before the run's
// last message (and the commands after it) gathers into folds between the user's own
// messages, so earlier runs read as a prompt, one line of work and the answer.
import type { FeedBlock, FeedEntry } from './feed';

export type FoldSpan = { fold: true; start: number; end: number } | { fold: false; index: number };

const isPlayer = (b: FeedBlock) => b.kind === 'entry' && b.entry.type === 'player_message';
const isText = (b: FeedBlock) => b.kind === 'entry' && b.entry.type === 'text';
const onlySystemCommands = (b: FeedBlock) =>
  b.kind === 'phase_group' && b.entries.every((e) => e.type !== 'thinking' && e.tool_name === 'system_command');

function splitRange(blocks: readonly FeedBlock[], from: number, to: number, out: FoldSpan[]) {
  let start = from;
  const close = (end: number) => {
    if (end - start > 1) out.push({ fold: true, start, end });
    else if (end - start === 1) out.push({ fold: false, index: start });
  };
  for (let i = from; i < to; i++) {
    if (!isPlayer(blocks[i])) continue;
    close(i);
    out.push({ fold: false, index: i });
    start = i + 1;
  }
  close(to);
}

/** The spans of a run's blocks: folds of more than one block, and blocks left as rows. */
export function foldSpans(blocks: readonly FeedBlock[]): FoldSpan[] {
  let last = -1;
  for (let i = blocks.length - 1; i >= 0; i--) {
    if (isText(blocks[i])) {
      last = i;
      break;
    }
    if (!onlySystemCommands(blocks[i])) break;
  }
  const out: FoldSpan[] = [];
  if (last < 0) {
    splitRange(blocks, 0, blocks.length, out);
    return out;
  }
  splitRange(blocks, 0, last, out);
  out.push({ fold: false, index: last });
  splitRange(blocks, last + 1, blocks.length, out);
  return out;
}

/** A fold's key within its run: its first block's. */
export const foldKey = (run: string, blocks: readonly FeedBlock[], span: Extract<FoldSpan, { fold: true }>) =>
  `fold:${run}:${blocks[span.start].key}`;

/** Whether every work block of a folded run sits in a closed fold: nothing shown needs the run's older pages. */
export function allWorkFolded(
  blocks: readonly FeedBlock[],
  spans: readonly FoldSpan[],
  run: string,
  open: ReadonlySet<string> | undefined,
): boolean {
  return spans.every((span) => (span.fold ? !open?.has(foldKey(run, blocks, span)) : blocks[span.index].kind !== 'phase_group'));
}

/** The thinking and tool entries a fold summarises. */
export const foldEntries = (blocks: readonly FeedBlock[]): FeedEntry[] =>
  blocks.flatMap((b) => (b.kind === 'phase_group' ? b.entries : []));

const timeOf = (b: FeedBlock | undefined): number => {
  if (!b) return NaN;
  const e = b.kind === 'phase_group' ? b.entries.at(-1) : b.entry;
  return e?.timestamp ? Date.parse(e.timestamp) : NaN;
};
const firstTime = (b: FeedBlock): number => {
  const e = b.kind === 'phase_group' ? b.entries[0] : b.entry;
  return e?.timestamp ? Date.parse(e.timestamp) : NaN;
};

/**
 * A fold's duration: from the row before it (or the run's start: `runStart` when the rows
 * held do not reach back to it, else its own first entry) to its last entry; none under 1 s.
 */
export function foldDuration(blocks: readonly FeedBlock[], start: number, end: number, runStart?: number): number | null {
  const own = firstTime(blocks[start]);
  const reachesStart = runStart === undefined || !Number.isFinite(runStart) || own <= runStart;
  const from = start > 0 ? timeOf(blocks[start - 1]) : reachesStart ? own : (runStart as number);
  const to = timeOf(blocks[end - 1]);
  const ms = to - from;
  return Number.isFinite(ms) && ms >= 1000 ? ms : null;
}
