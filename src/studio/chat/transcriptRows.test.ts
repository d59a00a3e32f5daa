import { describe, expect, it } from 'vitest';
import { timelineRows } from '../timeline/rows';
import type { Placeholder, RunRecord, TimelineItem, TimelineSnapshot } from '../timeline/types';
import { transcriptRows, type TranscriptRow } from './transcriptRows';

let clock = 0;
const chat = (id: number, role: 'user' | 'assistant', content: string, message_type = 'text', metadata: object = {}) => ({
  id,
  role,
  content,
  created_at: new Date(Date.UTC(2026, 4, 1, 10, 0, clock++)).toISOString(),
  message_type,
  metadata,
});
const prompt = (run: string, id: number, content = `p${id}`, meta: object = {}): TimelineItem => ({
  id: `chat:${id}`,
  pos: `${run}.0.${id}`,
  kind: 'prompt',
  run,
  chat: chat(id, 'user', content, 'text', meta),
});
const step = (run: string, n: number, entry: object): TimelineItem => ({
  id: `step:${run}:${n}`,
  pos: `${run}.1.${String(n).padStart(4, '0')}`,
  kind: 'step',
  run,
  seq: n,
  entry: { entry_id: `e${n}`, ...entry },
});
const end = (run: string, id: number, end_type: string, content = 'done', meta: object = {}): TimelineItem => ({
  id: `chat:${id}`,
  pos: `${run}.3.${id}`,
  kind: 'run_end',
  end_type,
  run,
  chat: chat(id, 'assistant', content, end_type, meta),
});

const NO_CARDS = {};
function snapshot(items: TimelineItem[], runs: Record<string, RunRecord>, placeholders: Placeholder[] = []): TimelineSnapshot {
  const liveRun = Object.keys(runs).find((r) => runs[r].live) ?? null;
  return { items, runs, cards: NO_CARDS, liveRun, loaded: true, hasOlder: false, incompatible: false, placeholders };
}
const rowsOf = (s: TimelineSnapshot, cancelling = false) =>
  transcriptRows(timelineRows(s), { snapshot: s, cancelling, stoppedText: 'Stopped before it finished', firstRun: 'r1' });
const shape = (rows: TranscriptRow[]) => rows.map((r) => (r.kind === 'message' ? `message:${r.variant}` : r.kind));

describe('grouping by run', () => {
  it('draws a finished build run as prompt, feed, build end (with its summary) and no separate summary row', () => {
    const rows = rowsOf(
      snapshot(
        [
          prompt('r1', 1, 'Make a moon game'),
          step('r1', 1, { type: 'tool_use', tool_name: 'Read', status: 'complete' }),
          step('r1', 2, { type: 'text', content: 'All set.' }),
          end('r1', 2, 'summary', 'Built it'),
        ],
        { r1: { run_mode: 'agent' } },
      ),
    );
    expect(shape(rows)).toEqual(['message:user', 'feed', 'feed', 'run_end']);
    const endRow = rows[3] as Extract<TranscriptRow, { kind: 'run_end' }>;
    expect([endRow.variant, endRow.summary?.content, endRow.copyText, endRow.firstRun]).toEqual(['build', 'Built it', 'All set.', true]);
  });

  it('ends a live run with the working line only after a standalone entry, or while cancelling', () => {
    const items = [prompt('r2', 3), step('r2', 1, { type: 'tool_use', tool_name: 'Bash', status: 'in_progress' })];
    expect(shape(rowsOf(snapshot(items, { r2: { live: true } })))).toEqual(['message:user', 'feed']);
    expect(shape(rowsOf(snapshot(items, { r2: { live: true } }), true))).toEqual(['message:user', 'feed', 'feed_tail']);
    const withText = [...items, step('r2', 2, { type: 'text', content: 'Halfway' })];
    expect(shape(rowsOf(snapshot(withText, { r2: { live: true } })))).toEqual(['message:user', 'feed', 'feed', 'feed_tail']);
    expect(shape(rowsOf(snapshot([prompt('r2', 3)], { r2: { live: true } })))).toEqual(['message:user', 'feed_empty']);
  });

  it('puts a prompt sent during the live run inside its feed, and a later one alone', () => {
    const ph = (nonce: string, live: string | null): Placeholder => ({
      id: `sending:${nonce}`,
      nonce,
      content: 'faster please',
      metadata: null,
      floor: 9,
      endedAfterAsk: null,
      liveRunAtSend: live,
    });
    const items = [prompt('r2', 3), step('r2', 1, { type: 'tool_use', tool_name: 'Bash', status: 'in_progress' })];
    const during = rowsOf(snapshot(items, { r2: { live: true } }, [ph('a', 'r2')]));
    expect(shape(during)).toEqual(['message:user', 'feed', 'feed', 'feed_tail']);
    const player = during[2] as Extract<TranscriptRow, { kind: 'feed' }>;
    expect(player.block.kind === 'entry' && player.block.entry.type).toBe('player_message');
    const after = rowsOf(snapshot(items, { r2: {} }, [ph('b', null)]));
    expect(shape(after).at(-1)).toBe('sending');
  });

  it('shows the pending steer of the live run as a player message', () => {
    const items = [prompt('r2', 3), step('r2', 1, { type: 'tool_use', tool_name: 'Bash' })];
    const rows = rowsOf(
      snapshot(items, { r2: { live: true, pending_steers: [{ steer_id: 's1', content: 'use red', status: 'pending' }] } }),
    );
    const feed = rows.filter((r) => r.kind === 'feed') as Extract<TranscriptRow, { kind: 'feed' }>[];
    expect(feed.map((f) => f.block.kind === 'entry' && f.block.entry.content)).toEqual([false, 'use red']);
  });
});

describe('run ends', () => {
  it('marks plans superseded unless the run names them, pending when it does without a status', () => {
    const items = [prompt('r3', 5), end('r3', 6, 'plan', '## Plan'), end('r3', 7, 'plan', '## Plan v2')];
    const rows = rowsOf(snapshot(items, { r3: { run_mode: 'plan', plan: { message_id: 7 } } }));
    const plans = rows.filter((r) => r.kind === 'message' && r.variant === 'plan') as Extract<TranscriptRow, { kind: 'message' }>[];
    expect(plans.map((p) => p.planStatus)).toEqual(['superseded', 'pending']);
    expect(rows.some((r) => r.kind === 'run_end')).toBe(false);
  });

  it('takes a question as answered unless the run lists it open', () => {
    const items = [prompt('r4', 8), end('r4', 9, 'question', 'Which colour?')];
    const open = rowsOf(snapshot(items, { r4: { questions: [{ message_id: 9, answered: false }] } }));
    const q = open.at(-1) as Extract<TranscriptRow, { kind: 'message' }>;
    expect([q.variant, q.answered]).toEqual(['question', false]);
    const unlisted = rowsOf(snapshot(items, { r4: {} })).at(-1) as Extract<TranscriptRow, { kind: 'message' }>;
    expect(unlisted.answered).toBe(true);
  });

  it('gives a conversation run without an answer the talk end, and one with an answer none', () => {
    const talk = rowsOf(snapshot([prompt('r5', 10), step('r5', 1, { type: 'text', content: 'Hmm' })], { r5: { run_mode: 'talk' } }));
    expect(shape(talk)).toEqual(['message:user', 'feed', 'run_end']);
    const answered = rowsOf(
      snapshot([prompt('r5', 10), step('r5', 1, { type: 'tool_use', tool_name: 'Read' }), end('r5', 11, 'answer', 'Yes')], {
        r5: { run_mode: 'talk' },
      }),
    );
    expect(shape(answered)).toEqual(['message:user', 'feed', 'message:answer']);
    expect((answered[1] as Extract<TranscriptRow, { kind: 'feed' }>).turnEnd).toBe(false);
  });

  it('adds the error row only when the run has no system message', () => {
    const items = [prompt('r6', 12), step('r6', 1, { type: 'tool_use', tool_name: 'Bash' })];
    const runs = { r6: { error: { code: 'worker_lost', ref: 'abc' } } };
    expect(shape(rowsOf(snapshot(items, runs)))).toContain('run_error');
    const sys: TimelineItem = {
      id: 'chat:13',
      pos: 'r6.3.13',
      kind: 'system',
      run: 'r6',
      chat: chat(13, 'assistant', 'Build failed', 'system'),
    };
    expect(shape(rowsOf(snapshot([...items, sys], runs)))).not.toContain('run_error');
  });
});

describe('prompts and keys', () => {
  it('keeps an empty prompt only for its steering follow-ups and strips them from a prompt with text', () => {
    const rows = rowsOf(
      snapshot(
        [
          prompt('r7', 14, '', { steer_followup: [{ steer_id: 'x' }] }),
          prompt('r8', 15, '', {}),
          prompt('r9', 16, 'hello', { steer_followup: [{ steer_id: 'y' }], other: 1 }),
        ],
        { r7: {}, r8: {}, r9: {} },
      ),
    );
    const users = rows.filter((r) => r.kind === 'message') as Extract<TranscriptRow, { kind: 'message' }>[];
    expect(users.map((u) => u.message.id)).toEqual([14, 16]);
    expect(users[1].message.metadata).toEqual({ other: 1 });
  });

  it('makes repeated keys unique and copies reverted flags', () => {
    const items = [prompt('r1', 1), { ...prompt('r1', 1), id: 'chat:1', pos: 'r1.0.2', reverted: true }];
    const rows = rowsOf(snapshot(items, { r1: {} }));
    const keys = rows.map((r) => r.key);
    expect(new Set(keys).size).toBe(keys.length);
    expect(rows.filter((r) => r.kind === 'message').map((r) => r.reverted)).toEqual([false, true]);
  });
});

describe('reusing the rows of unchanged runs', () => {
  it('rebuilds only the run whose items changed, and forgets runs no longer drawn', async () => {
    const { RunRowCache } = await import('./transcriptRows');
    const cache = new RunRowCache();
    const a = [prompt('r1', 1), step('r1', 1, { type: 'tool_use', tool_name: 'Read' })];
    const b = [prompt('r2', 2), step('r2', 1, { type: 'tool_use', tool_name: 'Read' })];
    const runs = { r1: {}, r2: {} };
    const build = (items: TimelineItem[]) => {
      const s = snapshot(items, runs);
      return transcriptRows(timelineRows(s), { snapshot: s, cancelling: false, stoppedText: 'x', firstRun: null, cache });
    };
    const first = build([...a, ...b]);
    const second = build([...a, ...b, step('r2', 2, { type: 'text', content: 'more' })]);
    expect(second[0]).toBe(first[0]);
    expect(second.find((r) => r.run === 'r2' && r.kind === 'message')).not.toBe(first.find((r) => r.run === 'r2' && r.kind === 'message'));
    const third = build([...b]);
    expect(third.some((r) => r.run === 'r1')).toBe(false);
    expect(build([...a, ...b])[0]).not.toBe(first[0]);
  });

  it('opening a fold rebuilds only the run it belongs to', async () => {
    const { RunRowCache } = await import('./transcriptRows');
    const cache = new RunRowCache();
    const run = (r: string, id: number) => [
      prompt(r, id),
      step(r, id * 10 + 1, { type: 'tool_use', tool_name: 'Read' }),
      step(r, id * 10 + 2, { type: 'text', content: 'Looking.' }),
      step(r, id * 10 + 3, { type: 'tool_use', tool_name: 'Edit' }),
      step(r, id * 10 + 4, { type: 'text', content: 'Done.' }),
      end(r, id + 100, 'summary'),
    ];
    const s = snapshot([...run('r1', 1), ...run('r2', 2)], { r1: {}, r2: {} });
    const build = (open: Map<string, Set<string>>) =>
      transcriptRows(timelineRows(s), { snapshot: s, cancelling: false, stoppedText: 'x', firstRun: null, cache, folds: { open } });
    const closed = build(new Map());
    const foldOf = (rows: TranscriptRow[], r: string) => rows.find((x) => x.kind === 'run_fold' && x.run === r)!;
    const opened = build(new Map([['r2', new Set([foldOf(closed, 'r2').key])]]));
    expect(opened.filter((x) => x.run === 'r1')).toEqual(closed.filter((x) => x.run === 'r1'));
    opened.filter((x) => x.run === 'r1').forEach((row, i) => expect(row).toBe(closed.filter((x) => x.run === 'r1')[i]));
    expect(foldOf(opened, 'r2')).toMatchObject({ open: true });
    expect(opened.filter((x) => x.run === 'r2').length).toBe(closed.filter((x) => x.run === 'r2').length + 3);
  });
});

describe('pictures of feed rows', () => {
  it('each work block carries its own thumbnails, the viewer browses the whole run', () => {
    const pic = (name: string) => ({ kind: 'image', url: `https://korvel-content.example/${name}.png`, path: `${name}.png` });
    const s = snapshot(
      [
        prompt('r1', 1),
        step('r1', 1, { type: 'tool_use', tool_name: 'Write', status: 'complete', attachments: [pic('a')] }),
        step('r1', 2, { type: 'text', content: 'Between.' }),
        step('r1', 3, { type: 'tool_use', tool_name: 'Write', status: 'complete', attachments: [pic('b')] }),
        step('r1', 4, { type: 'text', content: 'Done.' }),
      ],
      { r1: { live: true } },
    );
    const hosts = { base: 'https://engine.korvel.example/', previewHosts: ['korvel-content.example'], loopback: false };
    const rows = transcriptRows(timelineRows(s), {
      snapshot: s,
      cancelling: false,
      stoppedText: 'x',
      firstRun: null,
      pictures: { hosts, screenshotTitle: String },
    });
    const feed = rows.filter((r): r is Extract<TranscriptRow, { kind: 'feed' }> => r.kind === 'feed');
    expect(feed.map((r) => r.thumbs.map((p) => p.id))).toEqual([['image:a.png'], [], ['image:b.png'], []]);
    expect(feed[0].pictures.map((p) => p.id)).toEqual(['image:a.png', 'image:b.png']);
  });
});

describe('folding in the simple display mode', () => {
  const items = [
    prompt('r1', 1, 'Make a moon game'),
    step('r1', 1, { type: 'tool_use', tool_name: 'Read', status: 'complete' }),
    step('r1', 2, { type: 'text', content: 'Looking around.' }),
    step('r1', 3, { type: 'tool_use', tool_name: 'Edit', status: 'complete' }),
    step('r1', 4, { type: 'text', content: 'All set.' }),
    end('r1', 2, 'summary', 'Built it'),
    prompt('r2', 3, 'More'),
    step('r2', 5, { type: 'tool_use', tool_name: 'Read', status: 'in_progress' }),
    step('r2', 6, { type: 'text', content: 'Working on it.' }),
    step('r2', 7, { type: 'tool_use', tool_name: 'Edit', status: 'in_progress' }),
  ];
  const s = snapshot(items, { r1: {}, r2: { live: true } });
  const rows = (open: string[] | null) =>
    transcriptRows(timelineRows(s), {
      snapshot: s,
      cancelling: false,
      stoppedText: 'x',
      firstRun: 'r1',
      folds: open ? { open: new Map([['r1', new Set(open)]]) } : undefined,
    });

  it("folds the work before a finished run's answer, never the live run", () => {
    expect(shape(rows([]))).toEqual(['message:user', 'run_fold', 'feed', 'run_end', 'message:user', 'feed', 'feed', 'feed']);
    const fold = rows([])[1] as Extract<TranscriptRow, { kind: 'run_fold' }>;
    expect(fold.entries.map((e) => e.tool_name)).toEqual(['Read', 'Edit']);
    expect(shape(rows(null))).toEqual(['message:user', 'feed', 'feed', 'feed', 'feed', 'run_end', 'message:user', 'feed', 'feed', 'feed']);
  });

  it('an open fold is followed by its rows, marked as inside it', () => {
    const key = rows([])[1].key;
    const open = rows([key]);
    expect(shape(open)).toEqual([
      'message:user',
      'run_fold',
      'feed',
      'feed',
      'feed',
      'feed',
      'run_end',
      'message:user',
      'feed',
      'feed',
      'feed',
    ]);
    expect(open.slice(2, 5).map((r) => (r.kind === 'feed' ? r.inFold : null))).toEqual(['first', 'rest', 'rest']);
    expect(new Set(open.map((r) => r.key)).size).toBe(open.length);
  });
});
