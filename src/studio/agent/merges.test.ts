import { describe, expect, it } from 'vitest';
import { mergeActivity, mergeSubagents } from './activity';
import { MEDIA_KIT_PREAMBLE, mergeServerMessages, newestServerStamp, normaliseMetadata, prependOlder, toChatMessage } from './messages';
import { mergeQueue, mergeSteering, nextActivityCursor, sameGeneration } from './pollState';
import type { ActivityEntry, ChatMessage, QueueItem, ServerMessage, SteeringNote } from './types';

const server = (id: number, over: Partial<ServerMessage> = {}): ServerMessage => ({
  id,
  role: 'assistant',
  content: `m${id}`,
  created_at: `2026-05-01T10:00:0${id % 10}Z`,
  ...over,
});

describe('metadata normalisation', () => {
  const valid = { steps: ['a'], activity_log: [{ seq: 1 }], subagents: { x: { status: 'running' } }, summary: 's' };
  it.each([
    ['a non-object', 'text', undefined],
    ['a list', [1], undefined],
    ['steps with non-strings', { steps: ['a', 2, null, 'b'] }, { steps: ['a', 'b'] }],
    ['a log that is not a list', { activity_log: 'x', summary: 's' }, { summary: 's' }],
    ['log items that are not objects', { activity_log: [{ seq: 1 }, 'x', [2]] }, { activity_log: [{ seq: 1 }] }],
    ['subagents that are not an object', { subagents: [1] }, {}],
    ['subagent values that are not objects', { subagents: { a: { k: 1 }, b: 3 } }, { subagents: { a: { k: 1 } } }],
    ['a summary that is not text', { summary: 4, status: 'complete' }, { status: 'complete' }],
  ])('%s', (_name, input, expected) => {
    expect(normaliseMetadata(input)).toEqual(expected);
  });
  it('keeps a valid object itself', () => {
    expect(normaliseMetadata(valid)).toBe(valid);
  });
  it.each([
    [`${MEDIA_KIT_PREAMBLE}\n\nmake clips`, 'make clips'],
    ['[Canvas]\n\nredraw the hero', 'redraw the hero'],
    ['[Canvas — selected assets: a.png, b.png]\n\nbrighter', 'brighter'],
    ['[Canvas] not a prefix', '[Canvas] not a prefix'],
  ])('strips the mode prefix of user text %#', (content, shown) => {
    expect(toChatMessage(server(1, { role: 'user', content })).content).toBe(shown);
    expect(toChatMessage(server(1, { role: 'assistant', content })).content).toBe(content);
  });
  it('renames created_at and defaults the type', () => {
    expect(toChatMessage(server(3, { message_type: null }))).toMatchObject({ timestamp: '2026-05-01T10:00:03Z', message_type: 'text' });
  });
});

describe('message merge', () => {
  const held: ChatMessage[] = [toChatMessage(server(1)), toChatMessage(server(2))];

  it('returns the same list for an empty or already-known answer', () => {
    expect(mergeServerMessages(held, [])).toBe(held);
    expect(mergeServerMessages(held, undefined)).toBe(held);
    expect(mergeServerMessages(held, [server(1), server(2)])).toBe(held);
  });

  it('a merge into a merge result knows what the first added and still confirms local messages', () => {
    const local: ChatMessage = { role: 'user', content: 'hello', timestamp: 't', message_type: 'text' };
    const first = mergeServerMessages([...held, local], [server(3)]);
    expect(mergeServerMessages(first, [server(3), server(1)])).toBe(first);
    const second = mergeServerMessages(first, [{ ...server(4), role: 'user', content: 'hello' }, server(5)]);
    expect(second.map((m) => [m.id, m.content])).toEqual([
      [1, server(1).content],
      [2, server(2).content],
      [4, 'hello'],
      [3, server(3).content],
      [5, server(5).content],
    ]);
    expect(mergeServerMessages(second, [server(4), server(5)])).toBe(second);
  });

  it('appends new messages and keeps the old objects', () => {
    const out = mergeServerMessages(held, [server(3)]);
    expect(out.map((m) => m.id)).toEqual([1, 2, 3]);
    expect(out[0]).toBe(held[0]);
  });

  it.each([
    {
      name: 'a local card gains only the id and keeps its fields',
      local: {
        role: 'assistant',
        content: 'Applying changes...',
        timestamp: 'local',
        message_type: 'generation',
        session_id: 's1',
        metadata: { status: 'in_progress' },
      },
      incoming: server(9, { message_type: 'generation', session_id: 's1', content: 'server text' }),
      expect: { id: 9, content: 'Applying changes...', timestamp: 'local' },
    },
    {
      name: 'a user message matched through engine_prompt keeps its shown text',
      local: {
        role: 'user',
        content: 'Build the plan.',
        engine_prompt: 'The user has approved the plan. Start building.',
        timestamp: 'local',
        message_type: 'text',
      },
      incoming: server(9, { role: 'user', content: 'The user has approved the plan. Start building.' }),
      expect: { id: 9, content: 'Build the plan.' },
    },
    {
      name: 'a plain local message takes the server fields',
      local: { role: 'user', content: 'hello', timestamp: 'local', message_type: 'text' },
      incoming: server(9, { role: 'user', content: 'hello' }),
      expect: { id: 9, content: 'hello', timestamp: '2026-05-01T10:00:09Z' },
    },
  ] as const)('$name', ({ local, incoming, expect: want }) => {
    const list = [...held, local as ChatMessage];
    const out = mergeServerMessages(list, [incoming]);
    expect(out).toHaveLength(3);
    expect(out[2]).toMatchObject(want);
  });

  it('takes messages_since only from server messages', () => {
    const local: ChatMessage = { role: 'user', content: 'x', timestamp: '2099-01-01T00:00:00Z', message_type: 'text' };
    expect(newestServerStamp([...held, local])).toBe('2026-05-01T10:00:02Z');
    expect(newestServerStamp([local])).toBeNull();
  });

  it('older pages go in front without duplicates', () => {
    const { list, added } = prependOlder(held, [server(2), server(0)]);
    expect(added).toBe(1);
    expect(list.map((m) => m.id)).toEqual([0, 1, 2]);
    expect(prependOlder(held, [server(1)]).list).toBe(held);
  });
});

describe('activity merge', () => {
  const row = (over: Partial<ActivityEntry>): ActivityEntry => ({ agent_id: '', op: 1, rev: 0, ...over });
  const a = row({ entry_id: 'a', seq: 1, message: 'one' });
  const b = row({ entry_id: 'b', seq: 2, message: 'two' });
  const held = [a, b];

  it.each([
    ['an empty delta', [] as ActivityEntry[]],
    ['the same rows again', [a, b]],
    ['equal copies', [{ ...a }, { ...b }]],
    ['an older revision', [{ ...a, rev: -1, message: 'stale' }]],
  ])('keeps the list for %s', (_n, delta) => {
    expect(mergeActivity(held, delta)).toBe(held);
  });

  it.each([
    ['a higher revision', { ...a, rev: 1, message: 'one!' }],
    ['a higher op at equal revision', { ...a, op: 5, message: 'one!' }],
    ['changed content at equal rev and op', { ...a, message: 'one!' }],
  ])('replaces a row on %s', (_n, next) => {
    const out = mergeActivity(held, [next]);
    expect(out).not.toBe(held);
    expect(out[0].message).toBe('one!');
    expect(out[1]).toBe(b);
  });

  it('orders by seq, then rows without seq by parsed time (mixed fractional stamps)', () => {
    const late = row({ entry_id: 'x', timestamp: '2026-05-01T10:00:01Z', message: 'late' });
    const early = row({ entry_id: 'y', timestamp: '2026-05-01T10:00:00.500Z', message: 'early' });
    const out = mergeActivity([], [late, b, early, a]);
    expect(out.map((r) => r.message)).toEqual(['one', 'two', 'early', 'late']);
  });

  it('merges into a merge result see its added rows and order late changes (the index and order carried over)', () => {
    const seqRow = (i: number, over: Partial<ActivityEntry> = {}) => row({ entry_id: `r${i}`, seq: i, message: `m${i}`, ...over });
    const first = mergeActivity(
      [],
      [1, 2, 3].map((i) => seqRow(i)),
    );
    const second = mergeActivity(first, [seqRow(4), seqRow(5), { ...seqRow(4), rev: 1, message: 'm4!' }]);
    expect(second.map((r) => r.message)).toEqual(['m1', 'm2', 'm3', 'm4!', 'm5']);
    const third = mergeActivity(second, [{ ...seqRow(5), rev: 1, message: 'm5!' }, seqRow(6)]);
    expect(third.map((r) => r.message)).toEqual(['m1', 'm2', 'm3', 'm4!', 'm5!', 'm6']);
    expect(mergeActivity(third, [seqRow(2)])).toBe(third);
    // A revised row whose seq moves it back is put in its place.
    const moved = mergeActivity(third, [{ ...seqRow(5), rev: 2, seq: 0.5, message: 'first' }]);
    expect(moved.map((r) => r.message)).toEqual(['first', 'm1', 'm2', 'm3', 'm4!', 'm6']);
    // A held list that did not come from a merge is checked whole.
    const unordered = [seqRow(3), seqRow(1)];
    expect(mergeActivity(unordered, [seqRow(9)]).map((r) => r.seq)).toEqual([1, 3, 9]);
  });

  it('keys rows without an entry id by tool use id or their text', () => {
    const t1 = row({ tool_use_id: 'tu', message: 'run', rev: 0 });
    const t2 = row({ tool_use_id: 'tu', message: 'ran', rev: 1 });
    expect(mergeActivity([t1], [t2])).toEqual([t2]);
    const plain = { timestamp: 't', type: 'x', category: 'c', message: 'm' };
    expect(mergeActivity([plain], [{ ...plain }])).toHaveLength(1);
  });

  it('merges subagents per key: newer revision wins, empty fields do not erase', () => {
    const out = mergeSubagents(
      { h: { status: 'running', current_action: 'reading', rev: 1, started_at: '2026-05-01T10:00:05Z' } },
      { h: { status: 'done', current_action: '', rev: 2, started_at: '2026-05-01T10:00:01Z' } },
    );
    expect(out?.h).toEqual({ key: 'h', status: 'done', current_action: 'reading', rev: 2, started_at: '2026-05-01T10:00:01Z' });
  });
});

describe('poll merges', () => {
  const item = (id: number, prompt = `p${id}`): QueueItem => ({ id, prompt, position: 0, status: 'queued' });
  it('queue: equal items keep identity, local items follow the server', () => {
    const held = [item(1), item(-5, 'local')];
    expect(mergeQueue(held, [{ ...item(1) }])).toBe(held);
    const out = mergeQueue(held, [{ ...item(1) }, item(2)]);
    expect(out.map((i) => i.id)).toEqual([1, 2, -5]);
    expect(out[0]).toBe(held[0]);
    expect(mergeQueue(held, [{ ...item(1), prompt: 'edited' }])[0].prompt).toBe('edited');
  });

  it('steering: local notes stay until the server lists them', () => {
    const note = (steer_id: string, status = 'pending'): SteeringNote => ({ steer_id, kind: 'note', text: 't', status, created_at: 'c' });
    const held = [note('s1'), note('local-9')];
    expect(mergeSteering(held, [{ ...note('s1') }])).toBe(held);
    expect(mergeSteering(held, [note('s1', 'delivered')]).map((n) => [n.steer_id, n.status])).toEqual([
      ['s1', 'delivered'],
      ['local-9', 'pending'],
    ]);
  });

  it('generation objects compare field by field', () => {
    expect(sameGeneration({ session_id: 's', status: 'x', activity_delta: [] }, { session_id: 's', status: 'x', activity_delta: [] })).toBe(
      true,
    );
    expect(sameGeneration({ session_id: 's', progress_percent: 1 }, { session_id: 's', progress_percent: 2 })).toBe(false);
  });

  it('a new session restarts the activity cursor and drops that delta', () => {
    const start = { sessionId: 'a', op: 12 };
    expect(nextActivityCursor(start, { session_id: 'b', activity_cursor: 40 })).toEqual({
      cursor: { sessionId: 'b', op: 0 },
      dropDelta: true,
    });
    expect(nextActivityCursor(start, { session_id: 'a', activity_cursor: 40 }).cursor).toEqual({ sessionId: 'a', op: 40 });
    const same = nextActivityCursor(start, { session_id: 'a', activity_cursor: 3 });
    expect(same.cursor).toBe(start);
  });
});
