// The tables of requests that wait for an answer from the sync session, keyed by
// request id. Answers to ids no table knows are ignored.
import type { FileReadResult, SyncError } from './types';

let counter = 0;
/** "req-<n>-<ms>": unique within the page. */
export function nextRequestId(now = Date.now()): string {
  counter += 1;
  return `req-${counter}-${now}`;
}

export interface ConflictInfo {
  server_hash: string;
  server_size?: number;
  server_mtime?: number;
}

export type Answer =
  | { kind: 'ack'; newHash?: string }
  | { kind: 'conflict'; conflict: ConflictInfo }
  | { kind: 'error'; error: SyncError }
  | { kind: 'timeout' };

interface PendingRead {
  path: string;
  resolve: (r: FileReadResult) => void;
  reject: (e: Error) => void;
}

export class ReadTimeoutError extends Error {
  constructor() {
    super('get_file timed out');
    this.name = 'ReadTimeoutError';
  }
}

export class RequestTables {
  readonly reads = new Map<string, PendingRead>();
  readonly acks = new Map<string, (newHash?: string) => void>();
  readonly conflicts = new Map<string, (c: ConflictInfo) => void>();
  readonly errors = new Map<string, (e: SyncError) => void>();

  /** Registers a file read; the promise settles with its answer or after `waitMs`. */
  awaitRead(id: string, path: string, waitMs: number): Promise<FileReadResult> {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.reads.delete(id);
        reject(new ReadTimeoutError());
      }, waitMs);
      this.reads.set(id, {
        path,
        resolve: (r) => (clearTimeout(timer), resolve(r)),
        reject: (e) => (clearTimeout(timer), reject(e)),
      });
    });
  }

  /** Ends a registered read with an error (its own call failed). */
  failRead(id: string, error: Error): void {
    const read = this.reads.get(id);
    if (!read) return;
    this.reads.delete(id);
    read.reject(error);
  }

  /**
   * Registers the waiters of one write. `withConflict`/`withError` false leave those
   * answers to other tables (a delete only waits for its ack).
   */
  awaitAnswer(id: string, waitMs: number, opts: { withConflict?: boolean; withError?: boolean } = {}): Promise<Answer> {
    const { withConflict = true, withError = true } = opts;
    return new Promise((resolve) => {
      const settle = (a: Answer) => {
        clearTimeout(timer);
        this.dropWaiters(id);
        resolve(a);
      };
      const timer = setTimeout(() => settle({ kind: 'timeout' }), waitMs);
      this.acks.set(id, (newHash) => settle({ kind: 'ack', newHash }));
      if (withConflict) this.conflicts.set(id, (conflict) => settle({ kind: 'conflict', conflict }));
      if (withError) this.errors.set(id, (error) => settle({ kind: 'error', error }));
    });
  }

  dropWaiters(id: string): void {
    this.acks.delete(id);
    this.conflicts.delete(id);
    this.errors.delete(id);
  }

  fileContent(id: string, result: FileReadResult): void {
    const read = this.reads.get(id);
    if (!read) return;
    this.reads.delete(id);
    read.resolve(result);
  }

  fileMirrored(id: string, ok: boolean, result: FileReadResult, error?: string): void {
    const read = this.reads.get(id);
    if (!read) return;
    this.reads.delete(id);
    if (ok) read.resolve(result);
    else read.reject(new Error(error || 'file_ref download failed'));
  }

  ack(id: string, newHash?: string): void {
    const waiter = this.acks.get(id);
    if (waiter) {
      this.acks.delete(id);
      waiter(newHash);
    }
  }

  conflict(id: string, info: ConflictInfo): void {
    const waiter = this.conflicts.get(id);
    if (waiter) {
      this.conflicts.delete(id);
      waiter(info);
    }
  }

  /** Routes an error answer; false when no table claimed it. */
  error(id: string | undefined, error: SyncError): boolean {
    if (!id) return false;
    const read = this.reads.get(id);
    if (read) {
      this.reads.delete(id);
      read.reject(new Error(`${error.code}: ${error.message}`));
      return true;
    }
    const waiter = this.errors.get(id);
    if (waiter) {
      this.dropWaiters(id);
      waiter(error);
      return true;
    }
    const ack = this.acks.get(id);
    if (ack) {
      this.acks.delete(id);
      ack(undefined);
      return true;
    }
    return false;
  }
}
