// List answers come in several shapes: a bare array, {results, next, count},
// {has_next, next_page}, {next_before}, or offset/limit with total. Readers take
// `results` when present, else the body.

export type NextPage =
  | { kind: 'cursor'; cursor: string }
  | { kind: 'page'; page: number | string }
  | { kind: 'before'; before: string | number }
  | { kind: 'offset'; offset: number };

export interface ListPage<T> {
  items: T[];
  next: NextPage | null;
  count?: number;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The items of a list answer in any of its forms; anything else reads as empty. */
export function readList<T = unknown>(body: unknown): T[] {
  if (isRecord(body) && 'results' in body) return Array.isArray(body.results) ? (body.results as T[]) : [];
  return Array.isArray(body) ? (body as T[]) : [];
}

/** The cursor named by a `next` value: its `cursor` query parameter, or the value itself. */
export function cursorOf(next: string): string {
  try {
    const url = new URL(next, 'http://list.invalid/');
    const cursor = url.searchParams.get('cursor');
    if (cursor !== null) return cursor;
  } catch {
    // not a URL: the value names the page itself
  }
  return next;
}

/** Where the next page starts, or null on the last page. */
export function nextPageOf(body: unknown): NextPage | null {
  if (!isRecord(body)) return null;
  if (typeof body.next === 'string' && body.next !== '') return { kind: 'cursor', cursor: cursorOf(body.next) };
  if ('has_next' in body) {
    const page = body.next_page;
    return body.has_next === true && (typeof page === 'number' || typeof page === 'string') ? { kind: 'page', page } : null;
  }
  if (typeof body.next_before === 'string' || typeof body.next_before === 'number') {
    return body.next_before === '' ? null : { kind: 'before', before: body.next_before };
  }
  const { offset, total } = body as { offset?: unknown; total?: unknown };
  if (typeof offset === 'number' && typeof total === 'number') {
    // the server may cap `limit`; what came back decides where the next page starts
    const received = readList(body).length;
    const nextOffset = offset + received;
    return received > 0 && nextOffset < total ? { kind: 'offset', offset: nextOffset } : null;
  }
  return null;
}

export function readPage<T = unknown>(body: unknown): ListPage<T> {
  const items = readList<T>(body);
  const next = nextPageOf(body);
  let count: number | undefined;
  if (isRecord(body)) {
    if (typeof body.count === 'number') count = body.count;
    else if (typeof body.total === 'number') count = body.total;
  } else if (Array.isArray(body)) {
    count = body.length;
  }
  return count === undefined ? { items, next } : { items, next, count };
}
