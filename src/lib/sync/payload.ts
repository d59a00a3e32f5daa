// Fields of the core's sync event payloads; a missing or mistyped field reads as empty.
import type { SyncFileEntry } from './types';

export type Payload = Record<string, unknown>;
export const text = (v: unknown): string => (typeof v === 'string' ? v : '');
export const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export function entryFrom(p: Payload): SyncFileEntry {
  return { path: text(p.path), size: num(p.size), mtime: num(p.mtime), contentHash: text(p.content_hash), isBinary: p.is_binary === true };
}
