import { describe, expect, it } from 'vitest';
import {
  cleanText,
  feedBlocks,
  formatDuration,
  runningHelpers,
  settleEntries,
  stepClass,
  waitingLabel,
  workLine,
  workSummary,
  type FeedEntry,
} from './feed';
import { withoutFileNames } from './fileNames';

// Texts as the English locale writes them, enough to read the lines.
const EN: Record<string, string> = {
  'chat.work.explored': 'Explored',
  'chat.work.exploring': 'Exploring',
  'chat.work.worked': 'Worked',
  'chat.work.working': 'Working',
  'chat.work.thought': 'Thought',
  'chat.work.sep': ' · ',
  'chat.work.count.files': '{{count}} files',
  'chat.work.count.searches': '{{count}} searches',
  'chat.work.count.commands': '{{count}} commands',
  'chat.work.count.actions': '{{count}} actions',
  'chat.work.part.played': 'played {{count}}',
  'chat.work.part.built': 'built {{count}}',
  'chatImages.group.edited': 'edited {{count}} files',
  'chatImages.group.read': 'read {{count}} files',
  'chat.work.part.failed': '{{count}} failed',
  'chatImages.group.tools': 'used {{count}} tools',
  'chat.work.part.helpers': 'ran {{count}} helpers',
  'chat.work.part.commands': 'ran {{count}} commands',
  'chat.waitingOn': 'Waiting on: {{task}}…',
  'chat.waitingOnHelper': 'Waiting on a background agent…',
  'chat.waitingOnHelpers': 'Waiting on {{count}} background agents…',
  'chat.planningNext': 'Planning next moves…',
  'chat.cancelStopping': 'Stopping',
};
const t = (key: string, vars?: Record<string, unknown>) => (EN[key] ?? key).replace(/\{\{(\w+)\}\}/g, (_, k) => String(vars?.[k]));
const text = (parts: { text: string }[]) => parts.map((p) => p.text).join('');

const tool = (tool_name: string, over: Partial<FeedEntry> = {}): FeedEntry => ({
  type: 'tool_use',
  tool_name,
  status: 'complete',
  ...over,
});

describe('step classes', () => {
  it.each([
    [{ type: 'thinking' }, 'thinking'],
    [tool('Compact'), 'compact'],
    [tool('x', { category: 'compacting' }), 'compact'],
    [tool('Agent'), 'subagent'],
    [tool('mcp__open_game'), 'play'],
    [tool('x', { attachments: [{ kind: 'screenshot', url: 'https://x/a.png' }] }), 'play'],
    [tool('x', { category: '3d_models' }), 'models'],
    [tool('x', { category: 'assets' }), 'images'],
    [tool('x', { category: 'audio' }), 'sounds'],
    [tool('MultiEdit'), 'edit'],
    [tool('x', { category: 'system', icon: '🔨' }), 'build'],
    [tool('x', { category: 'system', phase: 'finalizing' }), 'build'],
    [tool('x', { category: 'system' }), 'tool'],
    [tool('TodoWrite'), 'tasks'],
    [tool('Glob'), 'read'],
    [tool('WebFetch'), 'search'],
    [tool('Bash'), 'command'],
    [tool('Whatever'), 'tool'],
  ] as [FeedEntry, string][])('%j → %s', (entry, want) => expect(stepClass(entry)).toBe(want));
});

describe('blocks', () => {
  it('groups consecutive work into one block and keeps shown entries alone', () => {
    const blocks = feedBlocks([
      { type: 'thinking', entry_id: 'a' },
      tool('Read', { entry_id: 'b' }),
      { type: 'text', content: 'Done', entry_id: 'c' },
      { type: 'text', content: '  ', entry_id: 'd' },
      tool('Bash', { entry_id: 'e' }),
      { type: 'todo', todos: [], entry_id: 'f' },
      { type: 'player_message', content: 'faster', entry_id: 'g' },
    ]);
    expect(blocks.map((b) => [b.kind, b.key])).toEqual([
      ['phase_group', 'a'],
      ['entry', 'c'],
      ['phase_group', 'e'],
      ['entry', 'g'],
    ]);
  });
  it('suffixes repeated keys except the last', () => {
    const blocks = feedBlocks([
      { type: 'text', content: 'one', entry_id: 'x', seq: 1 },
      tool('Read', { entry_id: 'y' }),
      { type: 'text', content: 'two', entry_id: 'x', seq: 3 },
    ]);
    expect(blocks.map((b) => b.key)).toEqual(['x@x', 'y', 'x']);
  });
  it('shows an unfinished call of an ended run as stopped', () => {
    const [a, b] = settleEntries([tool('Bash', { status: 'in_progress' }), tool('Read')], false, 'Stopped before it finished');
    expect([a.status, a.icon, a.message]).toEqual(['error', '⏹', 'Stopped before it finished']);
    expect(b.status).toBe('complete');
    expect(settleEntries([tool('Bash', { status: 'in_progress' })], true, 's')[0].status).toBe('in_progress');
  });
  it.each([
    ['## Plan\nsteps', true, false, ''],
    ['Here it is\n\n---\n\n**Plan**', true, false, 'Here it is'],
    ['Sure thing\nBUILD: now', false, true, 'Sure thing'],
    ['Sure thing\nBUI', false, true, 'Sure thing'],
    ['Sure thing\nBUILD: now', false, false, 'Sure thing\nBUILD: now'],
  ])('cleans %j (plan %s, talk %s)', (input, endsInPlan, conversation, want) => {
    expect(cleanText(input, { endsInPlan, conversation })).toBe(want);
  });
});

describe('work lines', () => {
  const reads = [tool('Read'), tool('Read'), tool('Grep')];
  it('reads an exploring group as explored counts, live or finished', () => {
    expect(text(workLine(workSummary(reads), t, { live: false }))).toBe('Explored 2 files, 1 searches');
    expect(text(workLine(workSummary(reads), t, { live: true }))).toBe('Exploring 2 files, 1 searches');
    expect(text(workLine(workSummary([tool('TodoWrite')]), t, { live: false }))).toBe('Explored 1 actions');
  });
  it('reads think-only work by its time', () => {
    expect(text(workLine(workSummary([{ type: 'thinking', duration_ms: 4200 }]), t, { live: false }))).toBe('Thought 4s');
  });
  it('lists the work parts with edits coloured and failures in danger', () => {
    const entries = [
      tool('Edit', { file_diff: { file_path: 'a.js', additions: 5, deletions: 2 } }),
      tool('Write', { file_diff: { file_path: 'a.js', additions: 1 } }),
      tool('Write', { file_diff: { file_path: 'b.png', binary: true, additions: 9 } }),
      tool('Bash', { status: 'error' }),
      tool('x', { category: 'testing' }),
    ];
    const parts = workLine(workSummary(entries), t, { live: false, durationMs: 75_000 });
    expect(text(parts)).toBe('Worked 1m · played 1 · edited 2 files +6 −2 · ran 1 commands · 1 failed');
    expect(parts.filter((p) => p.tone).map((p) => p.tone)).toEqual(['success', 'danger', 'danger']);
    expect(text(workLine(workSummary(entries), t, { live: false, finishedTurn: true }))).toBe(
      'Played 1 · edited 2 files +6 −2 · ran 1 commands · 1 failed',
    );
  });
  it.each([
    [999, '0s'],
    [59_000, '59s'],
    [90_000, '2m'],
    [3_600_000, '1h'],
    [5_400_000, '1h 30m'],
  ])('duration %d → %s', (ms, want) => {
    expect(formatDuration(ms)).toBe(want);
  });
});

describe('waiting label', () => {
  it.each([
    [[], [], false, 'Planning next moves…'],
    [[tool('Bash', { status: 'in_progress', message: 'npm test' })], [], false, 'Waiting on: npm test…'],
    [[tool('TodoWrite', { status: 'in_progress', message: 'plan' })], [], false, 'Planning next moves…'],
    [[], [{ status: 'running', description: 'Draw sprites' }], false, 'Waiting on: Draw sprites…'],
    [[], [{ status: 'launching' }], false, 'Waiting on a background agent…'],
    [[], [{ status: 'running' }, { status: 'running' }, { status: 'done' }], false, 'Waiting on 2 background agents…'],
    [[], [{ status: 'running' }], true, 'Stopping'],
  ] as const)('%j %j cancelling %s', (entries, helpers, cancelling, want) => {
    expect(waitingLabel(t, entries as readonly FeedEntry[], helpers, cancelling)).toBe(want);
  });
});

describe("a run card's helpers still at work", () => {
  it.each([
    ['no map', undefined, []],
    ['a list is not a map', [{ status: 'running' }], []],
    [
      'finished, failed and stopped helpers are left out; the map key names a helper without its own',
      {
        a: { status: 'completed', description: 'Done already' },
        b: { status: 'running', description: 'Draw sprites', current_action: 'Painting the hero', started_at: '2026-01-01T10:02:00Z' },
        c: { status: 'error' },
        d: { status: 'launching', started_at: '2026-01-01T10:01:00Z', description: '  ' },
        e: 'not a record',
      },
      [
        { key: 'd', status: 'launching', description: undefined, current_action: undefined, started_at: '2026-01-01T10:01:00Z' },
        {
          key: 'b',
          status: 'running',
          description: 'Draw sprites',
          current_action: 'Painting the hero',
          started_at: '2026-01-01T10:02:00Z',
        },
      ],
    ],
  ] as const)('%s', (_name, subagents, want) => {
    expect(runningHelpers(subagents)).toEqual(want);
  });
});

describe('file step wording', () => {
  it.each([
    ['Editing src/game.js', 'src/game.js', 'Editing a file'],
    ['Read `player.ts`', null, 'Read a file'],
    ['Updated main.js, level.json and styles', null, 'Updated and styles'],
    ['index.html', 'index.html', ''],
    ['Fixing the jump height', null, 'Fixing the jump height'],
    ['Updated (config.yaml): values', null, 'Updated values'],
  ])('%j (path %s) → %j', (message, path, want) => expect(withoutFileNames(message, path)).toBe(want));
});
