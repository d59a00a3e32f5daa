// Inline AI completions: when they are on, what a request carries, and how an answer
// (or a failure) reaches the editor. The editor binding lives in `inlineCompletions.ts`.
import { apiPath, seg } from '../../../lib/api';

export const COMPLETION_MAX_BYTES = 1_000_000;
export const COMPLETION_TIMEOUT_MS = 12_000;
export const CONTEXT_LINES = 100;

export interface CompletionMetadata {
  filename: string;
  language: string;
  technologies?: string[];
  relatedFiles?: Array<{ path: string; content: string }>;
  textBeforeCursor: string;
  textAfterCursor: string;
  cursorPosition: { lineNumber: number; column: number };
}

export interface CompletionAnswer {
  completion: string | null;
  error?: string;
}

/** Completions run for text files up to the size limit while the setting is on. */
export function completionsActive(enabled: boolean, buffer: { isBinary: boolean; size: number } | undefined): boolean {
  return enabled && !!buffer && !buffer.isBinary && buffer.size <= COMPLETION_MAX_BYTES;
}

/**
 * The context around the cursor: at most `CONTEXT_LINES` lines in all, half before and
 * half after, with lines one side does not need given to the other.
 */
export function completionMetadata(
  lines: readonly string[],
  position: { lineNumber: number; column: number },
  filename: string,
  language: string,
): CompletionMetadata {
  const row = position.lineNumber - 1;
  const afterAvailable = lines.length - row - 1;
  let before = Math.floor(CONTEXT_LINES / 2);
  let after = CONTEXT_LINES - before - 1;
  if (afterAvailable < after) before += after - afterAvailable;
  if (row < before) after += before - row;
  const first = Math.max(0, row - before);
  const last = Math.min(lines.length - 1, row + after);
  const current = lines[row] ?? '';
  const head = [...lines.slice(first, row), current.slice(0, position.column - 1)].join('\n');
  const tail = [current.slice(position.column - 1), ...lines.slice(row + 1, last + 1)].join('\n');
  return { filename, language, textBeforeCursor: head, textAfterCursor: tail, cursorPosition: position };
}

export interface CompletionPoster {
  post: (url: string, body: unknown, options: { timeout: number; signal?: AbortSignal }) => Promise<unknown>;
}

/** Asks the API server; a failure answers an empty completion with its message. */
export async function requestCompletion(
  client: CompletionPoster,
  gameId: number,
  metadata: CompletionMetadata,
  signal?: AbortSignal,
): Promise<CompletionAnswer> {
  try {
    const answer = (await client.post(
      apiPath`/games/${seg.id(gameId)}/code-completion/`,
      { completionMetadata: metadata },
      {
        timeout: COMPLETION_TIMEOUT_MS,
        signal,
      },
    )) as Partial<CompletionAnswer> | null;
    const completion = typeof answer?.completion === 'string' ? answer.completion : null;
    return typeof answer?.error === 'string' ? { completion, error: answer.error } : { completion };
  } catch (error) {
    return { completion: null, error: error instanceof Error ? error.message : String(error) };
  }
}

/** Earlier answers, keyed by the text around the cursor. */
export class CompletionCache {
  private entries = new Map<string, string>();
  constructor(private readonly limit = 20) {}

  private key(m: CompletionMetadata): string {
    return `${m.filename}\u0000${m.textBeforeCursor.slice(-500)}\u0000${m.textAfterCursor.slice(0, 200)}`;
  }

  get(m: CompletionMetadata): string | undefined {
    return this.entries.get(this.key(m));
  }

  set(m: CompletionMetadata, completion: string): void {
    const key = this.key(m);
    this.entries.delete(key);
    this.entries.set(key, completion);
    if (this.entries.size > this.limit) this.entries.delete(this.entries.keys().next().value as string);
  }
}

/** What identifies a registration: a new one is made only when this changes. */
export function registrationKey(active: boolean, path: string, language: string): string {
  return active ? `${path}\u0000${language}` : '';
}
