// Edits the user made in the mirror folder with other programs, forwarded to the cloud.
// Events of one path are serialised in its lane and coalesced to the latest, and only
// content whose hash still matches its event is pushed, so an older edit never lands
// after a newer one.
import { INLINE_MAX_BYTES, isProtectedPath, isSyncReadonly } from '../syncRules';
import type { SyncController } from './controller';
import { nextRequestId } from './requests';

export interface LocalChangePayload {
  game_id: string | number;
  path: string;
  size: number;
  mtime?: number;
  content_hash: string;
  is_binary?: boolean;
  kind?: string;
}

export interface LocalDeletePayload {
  game_id: string | number;
  path: string;
}

type Pending = { kind: 'change'; event: LocalChangePayload } | { kind: 'delete' };

interface ReadLocalFile {
  path: string;
  content: string;
  encoding: 'utf-8' | 'base64';
  content_hash: string;
  size: number;
  is_binary: boolean;
}

export class LocalEditForwarder {
  private readonly latest = new Map<string, Pending>();

  constructor(private readonly c: SyncController) {}

  change(event: LocalChangePayload): void {
    this.enqueue(event.path, { kind: 'change', event });
  }

  remove(event: LocalDeletePayload): void {
    this.enqueue(event.path, { kind: 'delete' });
  }

  private enqueue(path: string, pending: Pending): void {
    if (!path || isProtectedPath(path) || isSyncReadonly(path)) return;
    this.c.lanes.bump(path);
    const queued = this.latest.has(path);
    this.latest.set(path, pending);
    if (queued) return; // the queued drain forwards the latest event
    void this.c.lanes.run(path, () => this.drain(path));
  }

  private async drain(path: string): Promise<void> {
    for (;;) {
      const pending = this.latest.get(path);
      if (!pending) return;
      this.latest.delete(path);
      try {
        if (pending.kind === 'delete') await this.forwardDelete(path);
        else await this.forwardChange(pending.event);
      } catch (error) {
        const what = pending.kind === 'delete' ? 'local_delete' : 'local_change';
        this.c.deps.log.warn(`[sync] ${what} push failed`, path, error instanceof Error ? error.message : error);
      }
    }
  }

  private async forwardDelete(path: string): Promise<void> {
    const bridge = await this.c.native();
    await bridge.invoke('delete_local_file', { gameId: this.c.gameArg, requestId: nextRequestId(), path, expectedHash: null });
  }

  private async forwardChange(event: LocalChangePayload): Promise<void> {
    const bridge = await this.c.native();
    const gameId = this.c.gameArg;
    if (event.size > INLINE_MAX_BYTES) {
      await bridge.invoke('push_local_file_raw', { gameId, path: event.path, expectedHash: null });
      return;
    }
    let read: ReadLocalFile;
    try {
      read = await bridge.invoke<ReadLocalFile>('read_local_file', { gameId, path: event.path });
    } catch (error) {
      // The file grew past what travels inline after the event: it goes up raw.
      if (error instanceof Error ? error.message.includes('file_too_large') : String(error).includes('file_too_large')) {
        await bridge.invoke('push_local_file_raw', { gameId, path: event.path, expectedHash: null });
        return;
      }
      throw error;
    }
    if (read.size > INLINE_MAX_BYTES) {
      await bridge.invoke('push_local_file_raw', { gameId, path: event.path, expectedHash: null });
      return;
    }
    if (read.content_hash !== event.content_hash) {
      // The file changed again after this event; its own event forwards the newer
      // content. When it already arrived, the loop picks it up next.
      this.c.deps.log.debug('[sync] local_change superseded before push', event.path);
      return;
    }
    await bridge.invoke('push_local_edit', {
      gameId,
      requestId: nextRequestId(),
      path: event.path,
      content: read.content,
      encoding: read.encoding,
      expectedHash: null,
    });
  }
}
