import { describe, expect, it, vi } from 'vitest';
import { localQueueId, localSteerId } from './localIds';
import { createQueueOps, type QueueApi } from './queue';
import { steerStatus } from './steering';
import type { QueueItem, SteeringNote } from './types';

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function rig() {
  let queue: QueueItem[] = [];
  const posts: ReturnType<typeof deferred<QueueItem>>[] = [];
  const api = {
    create: vi.fn(() => {
      const d = deferred<QueueItem>();
      posts.push(d);
      return d.promise;
    }),
    update: vi.fn(async (id: number, body: Record<string, unknown>) => ({ id, position: 0, status: 'queued', ...body }) as QueueItem),
    remove: vi.fn(async () => undefined),
    reorder: vi.fn(async () => undefined),
    clear: vi.fn(async () => undefined),
  } satisfies QueueApi;
  const ops = createQueueOps({ api, update: (f) => (queue = f(queue)), log: () => undefined, now: () => 1_000 });
  return {
    ops,
    api,
    posts,
    get queue() {
      return queue;
    },
  };
}

const serverItem = (id: number, prompt: string): QueueItem => ({ id, prompt, position: 0, status: 'queued' });

describe('local ids', () => {
  it('are unique within one millisecond', () => {
    const ids = new Set([localQueueId(5), localQueueId(5), localQueueId(5)]);
    expect(ids.size).toBe(3);
    for (const id of ids) expect(id).toBeLessThan(0);
    expect(localSteerId(5)).not.toBe(localSteerId(5));
  });
});

describe('queue races', () => {
  it('a confirmed POST replaces the local item in place', async () => {
    const r = rig();
    const done = r.ops.queueMessage('  first  ');
    expect(r.queue).toHaveLength(1);
    expect(r.queue[0]).toMatchObject({ prompt: 'first', status: 'queued' });
    expect(r.queue[0].id).toBeLessThan(0);
    r.posts[0].resolve(serverItem(7, 'first'));
    await done;
    expect(r.queue.map((i) => i.id)).toEqual([7]);
  });

  it('two prompts queued in the same millisecond keep separate items', async () => {
    const r = rig();
    const a = r.ops.queueMessage('a');
    const b = r.ops.queueMessage('b');
    expect(new Set(r.queue.map((i) => i.id)).size).toBe(2);
    r.posts[1].resolve(serverItem(9, 'b'));
    r.posts[0].resolve(serverItem(8, 'a'));
    await Promise.all([a, b]);
    expect(r.queue.map((i) => [i.id, i.prompt])).toEqual([
      [8, 'a'],
      [9, 'b'],
    ]);
  });

  it('an item removed before its POST lands is deleted on the server and never shown again', async () => {
    const r = rig();
    const done = r.ops.queueMessage('never run');
    r.ops.removeQueuedMessage(r.queue[0].id);
    expect(r.queue).toEqual([]);
    expect(r.api.remove).not.toHaveBeenCalled();
    r.posts[0].resolve(serverItem(11, 'never run'));
    await done;
    expect(r.api.remove).toHaveBeenCalledWith(11);
    expect(r.queue).toEqual([]);
    expect(r.ops.visible([serverItem(11, 'never run'), serverItem(12, 'x')]).map((i) => i.id)).toEqual([12]);
  });

  it('clearing while a POST is in flight removes the item when it lands', async () => {
    const r = rig();
    const done = r.ops.queueMessage('x');
    r.ops.clearQueue(r.queue);
    expect(r.api.clear).toHaveBeenCalled();
    r.posts[0].resolve(serverItem(13, 'x'));
    await done;
    expect(r.api.remove).toHaveBeenCalledWith(13);
    expect(r.queue).toEqual([]);
  });

  it('an edit made while the POST is in flight is patched when it lands', async () => {
    const r = rig();
    const done = r.ops.queueMessage('draft', { planFirst: false });
    r.ops.editQueuedMessage(r.queue[0], 'final', {});
    expect(r.queue[0].prompt).toBe('final');
    r.posts[0].resolve(serverItem(14, 'draft'));
    await done;
    await vi.waitFor(() => expect(r.api.update).toHaveBeenCalledWith(14, expect.objectContaining({ prompt: 'final' })));
    expect(r.queue.map((i) => [i.id, i.prompt])).toEqual([[14, 'final']]);
  });

  it('a failed POST removes the local item', async () => {
    const r = rig();
    const done = r.ops.queueMessage('x');
    r.posts[0].reject(new Error('boom'));
    expect(await done).toBe(false);
    expect(r.queue).toEqual([]);
  });

  it('reorder sends only server ids, and nothing for local-only lists', () => {
    const r = rig();
    void r.ops.queueMessage('local');
    const local = r.queue[0].id;
    r.ops.reorderQueue(r.queue, [local]);
    expect(r.api.reorder).not.toHaveBeenCalled();
    r.ops.reorderQueue([serverItem(2, 'b'), serverItem(1, 'a'), r.queue[0]], [1, local, 2]);
    expect(r.api.reorder).toHaveBeenCalledWith([1, 2]);
    expect(r.queue.map((i) => [i.id, i.position])).toEqual([
      [1, 0],
      [local, 1],
      [2, 2],
    ]);
  });

  it('auto prompts from a proposal are queued as build runs', () => {
    const r = rig();
    expect(r.ops.queueBody('x', { runMode: 'auto', uiSource: 'proposal' }).run_mode).toBe('agent');
    expect(r.ops.queueBody('x', { runMode: 'auto' }).run_mode).toBe('auto');
  });
});

describe('steering status', () => {
  const note = (over: Partial<SteeringNote>): SteeringNote => ({
    steer_id: 's1',
    kind: 'note',
    text: 't',
    status: 'pending',
    created_at: '2026-05-01T10:00:00Z',
    ...over,
  });
  const t0 = Date.parse('2026-05-01T10:00:00Z');
  const live = { now: t0 + 1000, runLive: true, idleSince: null };
  it.each([
    [note({ steer_id: 'local-1' }), live, 'agent.steerSending', 'waiting'],
    [note({ steer_id: 'local-1' }), { ...live, now: t0 + 46_000 }, 'agent.steerNotApplied', 'muted'],
    [note({}), live, 'agent.steerPending', 'waiting'],
    [note({}), { now: t0 + 100_000, runLive: false, idleSince: t0 + 69_000 }, 'agent.steerNotApplied', 'muted'],
    [note({}), { now: t0 + 100_000, runLive: false, idleSince: t0 + 71_000 }, 'agent.steerPending', 'waiting'],
    [note({ status: 'delivered' }), live, 'agent.steerDelivered', 'done'],
    [note({ status: 'carried' }), live, 'agent.steerCarried', 'next'],
    [note({ status: 'followup' }), live, 'agent.steerFollowup', 'done'],
    [note({ status: 'dropped', reason: 'stopped' }), live, 'agent.steerNotApplied', 'muted'],
    [note({ status: 'dropped', reason: 'cancelled' }), live, 'agent.steerNotApplied', 'muted'],
  ])('%# %j', (n, clock, label, tone) => {
    expect(steerStatus(n, clock)).toMatchObject({ label, tone });
  });
  it('stopped and other drops differ in detail', () => {
    expect(steerStatus(note({ status: 'dropped', reason: 'stopped' }), live).detail).toBe('agent.steerNotAppliedStopped');
    expect(steerStatus(note({ status: 'dropped', reason: 'cancelled' }), live).detail).toBeNull();
    expect(steerStatus(note({ status: 'dropped', reason: 'lost' }), live).detail).toBe('agent.steerNotAppliedResend');
  });
});
