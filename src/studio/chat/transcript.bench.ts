// A 5,000-row conversation: turning the timeline into transcript rows after one more
// item arrived, choosing the rows to mount (anchor: <= 150 mounted at any scroll
// position, printed once), and a send: the placeholder added and the rows rebuilt
// (anchor: the placeholder visible <= 100 ms after the send, so well under 16 ms here).
import { bench, describe } from 'vitest';
import { timelineRows } from '../timeline/rows';
import { TimelineStore } from '../timeline/store';
import type { TimelineItem } from '../timeline/types';
import { RunRowCache, transcriptRows } from './transcriptRows';
import { rowOffsets, visibleRange } from './windowing';

const pad = (n: number) => String(n).padStart(8, '0');
// 1,250 runs of four items: a prompt, two steps and a summary end.
function items(runs: number): TimelineItem[] {
  const out: TimelineItem[] = [];
  for (let r = 0; r < runs; r++) {
    const run = `run-${r}`;
    const at = new Date(Date.UTC(2026, 0, 1, 0, 0, r)).toISOString();
    out.push({
      id: `chat:${r * 10}`,
      pos: `${pad(r)}.0.0`,
      kind: 'prompt',
      run,
      chat: { id: r * 10, role: 'user', content: `Prompt ${r}`, created_at: at },
    });
    for (let s = 0; s < 2; s++) {
      out.push({
        id: `step:${run}:${s}`,
        pos: `${pad(r)}.1.${s}`,
        kind: 'step',
        run,
        entry: { entry_id: `${run}-${s}`, type: 'tool_use', tool_name: s ? 'Edit' : 'Read', status: 'complete', timestamp: at },
      });
    }
    out.push({
      id: `chat:${r * 10 + 1}`,
      pos: `${pad(r)}.3.0`,
      kind: 'run_end',
      end_type: 'summary',
      run,
      chat: { id: r * 10 + 1, role: 'assistant', content: `Done ${r}`, created_at: at },
    });
  }
  return out;
}

const store = new TimelineStore();
store.applyPage({ contract: '1.2', items: items(1250), runs: {}, changes: 'c' }, 'newest');
const cache = new RunRowCache();
const ctx = () => ({ snapshot: store.getSnapshot(), cancelling: false, stoppedText: 'Stopped', firstRun: 'run-0', cache });
const rows = transcriptRows(timelineRows(store.getSnapshot()), ctx());
const offsets = rowOffsets(
  rows.map((r) => r.key),
  new Map(),
);
let most = 0;
for (let top = 0; top < offsets[offsets.length - 1]; top += 400) {
  const [s, e] = visibleRange(offsets, top, 900);
  most = Math.max(most, e - s);
}
console.log(
  `transcript: ${store.getSnapshot().items.length} items -> ${rows.length} rows; most rows mounted while scrolling a 900 px view: ${most} (anchor <= 150)`,
);

let extra = 0;
describe('chat transcript of 5,000 items', () => {
  bench('rows rebuilt after one more step (unchanged runs reused)', () => {
    store.applyChanges({
      contract: '1.2',
      cursor: 'c',
      items: [
        {
          id: `step:run-1249:x${extra}`,
          pos: `${pad(1249)}.1.${9 + extra++}`,
          kind: 'step',
          run: 'run-1249',
          entry: { type: 'tool_use', tool_name: 'Bash', status: 'complete' },
        },
      ],
    });
    transcriptRows(timelineRows(store.getSnapshot()), ctx());
  });
  bench('send: placeholder added and rows rebuilt', () => {
    const nonce = store.nextNonce();
    store.addPlaceholder(nonce, 'Add a boss fight', null);
    transcriptRows(timelineRows(store.getSnapshot()), ctx());
    store.dropPlaceholder(nonce);
  });
  bench('mounted range at a scroll position', () => void visibleRange(offsets, offsets[offsets.length - 1] / 2, 900));
});
