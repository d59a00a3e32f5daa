// Ask's streamed answer: a POST answered with server-sent events, read through one
// streaming decoder (so a character cut between chunks stays whole) and split into
// events after line ends are normalised (so a CRLF cut between chunks is one line end).
import { api, apiPath, seg } from '../lib/api';
import { API_ORIGIN } from '../lib/config/buildSettings';
import { localStore, StorageKey } from '../lib/storage';

export type AskEvent =
  | { type: 'delta'; text: string }
  | { type: 'message'; message: Record<string, unknown> }
  | { type: 'error'; error: string; message: string; ref: string | null }
  | { type: 'chart'; chart: Record<string, unknown> };

const asObject = (v: unknown): Record<string, unknown> | null =>
  v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
const str = (v: unknown): string => (typeof v === 'string' ? v : '');

/** One event's lines as an Ask event; null for comments, unnamed events, "done" and undecodable data. */
export function parseAskEvent(block: string): AskEvent | null {
  let name = '';
  const data: string[] = [];
  for (const line of block.split('\n')) {
    if (line === '' || line.startsWith(':')) continue;
    if (line.startsWith('event:')) name = line.slice(6).trim();
    else if (line.startsWith('data:')) data.push(line.slice(5).replace(/^ /, ''));
  }
  if (!name || name === 'done') return null;
  let parsed: Record<string, unknown> | null;
  try {
    parsed = asObject(JSON.parse(data.join('\n')));
  } catch {
    return null;
  }
  if (!parsed) return null;
  if (name === 'delta') return { type: 'delta', text: str(parsed.text) };
  if (name === 'message') return asObject(parsed.message) ? { type: 'message', message: asObject(parsed.message)! } : null;
  if (name === 'error')
    return { type: 'error', error: str(parsed.error) || 'error', message: str(parsed.message), ref: str(parsed.ref) || null };
  if (name === 'chart') return { type: 'chart', chart: parsed };
  return null;
}

/** Splits decoded text into events. Line ends are normalised first; a CR at the very end waits for what follows. */
export function createAskSplitter() {
  let buffer = '';
  const take = (): AskEvent[] => {
    const out: AskEvent[] = [];
    let end = buffer.indexOf('\n\n');
    while (end >= 0) {
      const e = parseAskEvent(buffer.slice(0, end));
      if (e) out.push(e);
      buffer = buffer.slice(end + 2);
      end = buffer.indexOf('\n\n');
    }
    return out;
  };
  return {
    feed(text: string): AskEvent[] {
      buffer += text;
      const held = buffer.endsWith('\r');
      const body = held ? buffer.slice(0, -1) : buffer;
      buffer = body.replace(/\r\n?/g, '\n') + (held ? '\r' : '');
      return take();
    },
    /** The stream ended: a last event without its blank line still counts. */
    finish(): AskEvent[] {
      buffer = buffer.replace(/\r\n?/g, '\n');
      const out = take();
      const rest = buffer;
      buffer = '';
      const e = rest.trim() ? parseAskEvent(rest) : null;
      return e ? [...out, e] : out;
    },
  };
}

/** Reads a body of bytes as Ask events, in order. */
export async function readAskStream(body: ReadableStream<Uint8Array>, onEvent: (e: AskEvent) => void): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder('utf-8');
  const splitter = createAskSplitter();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    for (const e of splitter.feed(decoder.decode(value, { stream: true }))) onEvent(e);
  }
  for (const e of splitter.feed(decoder.decode())) onEvent(e);
  for (const e of splitter.finish()) onEvent(e);
}

export class AskRequestError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    readonly ref: string | null,
    readonly serverMessage: string,
  ) {
    super(`ask failed (${status})`);
    this.name = 'AskRequestError';
  }
}

export interface AskTurn {
  role: 'user' | 'assistant';
  content: string;
}

/** Sends a question and streams its answer; a refused request throws an AskRequestError. */
export async function streamAsk(
  gameId: number,
  content: string,
  history: readonly AskTurn[],
  onEvent: (e: AskEvent) => void,
  signal?: AbortSignal,
  fetchImpl: typeof fetch = fetch,
): Promise<void> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json', Accept: 'text/event-stream' };
  const authorization = api.authorization();
  if (authorization) headers.Authorization = authorization;
  const anon = localStore.get(StorageKey.anonId);
  if (anon) headers['X-Anon-Id'] = anon;
  const url = `${API_ORIGIN}/api${apiPath`/games/${seg.id(gameId)}/insights/messages/`}`;
  const answer = await fetchImpl(url, { method: 'POST', headers, body: JSON.stringify({ content, history, stream: true }), signal });
  if (!answer.ok || !answer.body) {
    let parsed: Record<string, unknown> | null = null;
    try {
      parsed = asObject(await answer.json());
    } catch {
      parsed = null;
    }
    throw new AskRequestError(
      answer.status,
      str(parsed?.code) || str(parsed?.error) || 'network_error',
      str(parsed?.ref) || null,
      str(parsed?.message),
    );
  }
  await readAskStream(answer.body, onEvent);
}
