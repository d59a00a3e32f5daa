// The prompt queue's operations. A local item shows at once (negative id) and is
// replaced by the server's item when its POST answers. Removing, clearing or editing
// an item whose POST is still in flight wins when the POST lands: a removed item is
// deleted on the server at once, an edited one is patched with the edit.
import { localQueueId } from './localIds';
import type { QueueItem } from './types';

export interface QueueOptions {
  styleReferenceUrls?: string[];
  omniReferenceUrl?: string | null;
  screenshotUrls?: string[];
  assetIds?: number[];
  planFirst?: boolean;
  runMode?: string;
  uiSource?: string;
  qaLevel?: string;
  source?: string;
  referenceGameIds?: number[];
}

export interface QueueApi {
  create(body: Record<string, unknown>): Promise<QueueItem>;
  update(id: number, body: Record<string, unknown>): Promise<QueueItem>;
  remove(id: number): Promise<unknown>;
  reorder(ids: number[]): Promise<unknown>;
  clear(): Promise<unknown>;
}

export interface QueueDeps {
  api: QueueApi;
  /** Applies a change to the held queue. */
  update(change: (queue: QueueItem[]) => QueueItem[]): void;
  user?: QueueItem['user'];
  onCreated?(answer: unknown): void;
  onCreateFailed?(error: unknown, text: string, options: QueueOptions): void;
  log?(...args: unknown[]): void;
  now?(): number;
}

type Pending = { state: 'live' } | { state: 'removed' } | { state: 'edited'; body: Record<string, unknown> };

export function createQueueOps(deps: QueueDeps) {
  const log = deps.log ?? console.error;
  const now = deps.now ?? Date.now;
  /** Local items whose POST has not answered yet. */
  const inFlight = new Map<number, Pending>();
  /** Server ids the user removed while their POST was in flight: never shown again. */
  const removedServerIds = new Set<number>();

  function queueBody(text: string, o: QueueOptions): Record<string, unknown> {
    const body: Record<string, unknown> = {
      prompt: text,
      style_reference_urls: o.styleReferenceUrls ?? [],
      omni_reference_url: o.omniReferenceUrl ?? null,
      screenshot_urls: o.screenshotUrls ?? [],
      asset_ids: o.assetIds ?? [],
      plan_first: o.planFirst ?? false,
      run_mode: o.runMode === 'auto' && o.uiSource ? 'agent' : (o.runMode ?? 'agent'),
      qa_level: o.qaLevel ?? null,
      source: o.source ?? 'chat-input',
    };
    if (o.referenceGameIds && o.referenceGameIds.length > 0) body.reference_game_ids = o.referenceGameIds;
    return body;
  }

  async function queueMessage(text: string, options: QueueOptions = {}): Promise<boolean> {
    const prompt = text.trim();
    if (!prompt) return false;
    const id = localQueueId(now());
    const stamp = new Date(now()).toISOString();
    deps.update((q) => [
      ...q,
      {
        id,
        user: deps.user ?? null,
        prompt,
        position: q.length,
        status: 'queued',
        plan_first: options.planFirst ?? false,
        source: options.source ?? 'chat-input',
        style_reference_urls: options.styleReferenceUrls ?? [],
        omni_reference_url: options.omniReferenceUrl ?? null,
        screenshot_urls: options.screenshotUrls ?? [],
        asset_ids: options.assetIds ?? [],
        created_at: stamp,
      },
    ]);
    inFlight.set(id, { state: 'live' });
    try {
      const created = await deps.api.create(queueBody(prompt, options));
      const pending = inFlight.get(id);
      inFlight.delete(id);
      deps.onCreated?.(created);
      if (pending?.state === 'removed') {
        removedServerIds.add(created.id);
        deps.update((q) => q.filter((i) => i.id !== id && i.id !== created.id));
        await deps.api.remove(created.id).catch((e) => log('Failed to remove queued prompt:', e));
        return true;
      }
      let item: QueueItem = created;
      if (pending?.state === 'edited') {
        item = { ...created, ...pending.body } as QueueItem;
      }
      deps.update((q) => {
        const at = q.findIndex((i) => i.id === id);
        const rest = q.filter((i) => i.id !== created.id);
        if (at < 0) return rest.some((i) => i.id === created.id) ? rest : [...rest, item];
        const idx = rest.findIndex((i) => i.id === id);
        const copy = [...rest];
        copy[idx] = item;
        return copy;
      });
      if (pending?.state === 'edited') {
        const answer = await deps.api.update(created.id, pending.body).catch((e) => {
          log('Failed to edit queued prompt:', e);
          return null;
        });
        if (answer) deps.update((q) => q.map((i) => (i.id === created.id ? answer : i)));
      }
      return true;
    } catch (error) {
      inFlight.delete(id);
      log('Failed to enqueue prompt:', error);
      deps.update((q) => q.filter((i) => i.id !== id));
      deps.onCreateFailed?.(error, prompt, options);
      return false;
    }
  }

  function removeQueuedMessage(id: number): void {
    deps.update((q) => q.filter((i) => i.id !== id));
    if (id < 0) {
      if (inFlight.has(id)) inFlight.set(id, { state: 'removed' });
      return;
    }
    removedServerIds.add(id);
    deps.api.remove(id).catch((e) => log('Failed to remove queued prompt:', e));
  }

  function clearQueue(current: readonly QueueItem[]): void {
    for (const item of current) {
      if (item.id < 0 && inFlight.has(item.id)) inFlight.set(item.id, { state: 'removed' });
      else if (item.id > 0) removedServerIds.add(item.id);
    }
    deps.update(() => []);
    deps.api.clear().catch((e) => log('Failed to clear the queue:', e));
  }

  function reorderQueue(current: readonly QueueItem[], ids: readonly number[]): void {
    const byId = new Map(current.map((i) => [i.id, i]));
    const listed = ids.map((id) => byId.get(id)).filter((i): i is QueueItem => i !== undefined);
    const rest = current.filter((i) => !ids.includes(i.id));
    deps.update(() => [...listed, ...rest].map((item, position) => (item.position === position ? item : { ...item, position })));
    const serverIds = ids.filter((id) => id > 0);
    if (serverIds.length > 0) deps.api.reorder(serverIds).catch((e) => log('Failed to reorder the queue:', e));
  }

  function editQueuedMessage(item: QueueItem, text: string, options: QueueOptions): void {
    const prompt = text.trim();
    if (!prompt) return;
    const body = {
      prompt,
      style_reference_urls: options.styleReferenceUrls ?? item.style_reference_urls ?? [],
      omni_reference_url: options.omniReferenceUrl !== undefined ? options.omniReferenceUrl : (item.omni_reference_url ?? null),
      screenshot_urls: options.screenshotUrls ?? item.screenshot_urls ?? [],
      plan_first: options.planFirst ?? item.plan_first ?? false,
    };
    const edited_at = new Date(now()).toISOString();
    deps.update((q) => q.map((i) => (i.id === item.id ? { ...i, ...body, edited_at } : i)));
    if (item.id < 0) {
      if (inFlight.has(item.id)) inFlight.set(item.id, { state: 'edited', body });
      return;
    }
    deps.api
      .update(item.id, body)
      .then((answer) => deps.update((q) => q.map((i) => (i.id === item.id ? answer : i))))
      .catch((e) => log('Failed to edit queued prompt:', e));
  }

  /** Drops server items the user removed from a poll's list. */
  const visible = (items: readonly QueueItem[]) => (removedServerIds.size === 0 ? items : items.filter((i) => !removedServerIds.has(i.id)));

  return { queueMessage, removeQueuedMessage, clearQueue, reorderQueue, editQueuedMessage, visible, queueBody };
}

export type QueueOps = ReturnType<typeof createQueueOps>;
