// The window messages between a page and the game in its frame: which ones the page
// accepts, and how it addresses its own. A game is someone else's code on another
// origin, so a message counts only when it comes from the frame's current window and
// the origin the frame was given; ours go to that exact origin and nowhere else.

export const GAME_READY_MESSAGE = 'korvel-ready';

/** Types the game may send; anything else is ignored. */
export const GameMessage = {
  bootstrapRequest: 'korvel-bootstrap-request',
  bootstrapRefresh: 'korvel-bootstrap-refresh',
  signInRequest: 'korvel-sign-in-request',
  adRequest: 'korvel-ad-request',
  adResult: 'korvel-ad-result',
  gameplayEvent: 'korvel-gameplay-event',
  ready: GAME_READY_MESSAGE,
  interaction: 'korvel-interaction',
  interactionBare: 'interaction',
  gameInput: 'game-input',
  activityResult: 'activity-status-result',
  screenshotResult: 'screenshot-result',
  consoleLogsResult: 'console-logs-result',
} as const;

export interface FrameLike {
  readonly contentWindow: Window | null;
  getAttribute(name: string): string | null;
}

export interface MessageLike {
  readonly source: MessageEventSource | null;
  readonly origin: string;
  readonly data: unknown;
}

const WEB_SCHEMES = new Set(['http:', 'https:']);

/** The origin of a frame source resolved against the page; the page's own when it does not resolve. */
export function frameSourceOrigin(src: string | null, pageHref: string): string {
  const page = new URL(pageHref);
  const pageOrigin = `${page.protocol}//${page.host}`;
  if (!src) return pageOrigin;
  try {
    const url = new URL(src, pageHref);
    return WEB_SCHEMES.has(url.protocol) ? url.origin : pageOrigin;
  } catch {
    return pageOrigin;
  }
}

/** The message's data as a typed object, or null when it is not one. */
export function messageData(data: unknown): (Record<string, unknown> & { type: string }) | null {
  if (typeof data !== 'object' || data === null || Array.isArray(data)) return null;
  const type = (data as { type?: unknown }).type;
  return typeof type === 'string' ? (data as Record<string, unknown> & { type: string }) : null;
}

/** Rule 1 alone: the message comes from the frame's current window. */
export function fromFrameWindow(event: MessageLike, frame: FrameLike | null): boolean {
  const win = frame?.contentWindow ?? null;
  return win !== null && event.source === win;
}

/** The full acceptance rule of the frame host: window, origin (or "null" when sandboxed away from it), object data. */
export function acceptFrameMessage(event: MessageLike, frame: FrameLike | null, pageHref: string): boolean {
  if (!frame || !fromFrameWindow(event, frame)) return false;
  if (event.origin === 'null') {
    const sandbox = frame.getAttribute('sandbox');
    const tokens = (sandbox ?? '').toLowerCase().split(/\s+/);
    if (sandbox === null || tokens.includes('allow-same-origin')) return false;
  } else if (event.origin !== frameSourceOrigin(frame.getAttribute('src'), pageHref)) {
    return false;
  }
  return messageData(event.data) !== null;
}

/**
 * Posts a message to the game at the exact origin of the frame's source. Nothing is sent
 * when the source has no web origin (an opaque target would need "*").
 */
export function postToGame(frame: FrameLike | null, message: { type: string; [key: string]: unknown }, pageHref: string): boolean {
  const win = frame?.contentWindow;
  const src = frame?.getAttribute('src') ?? null;
  if (!win || !src) return false;
  let target: string;
  try {
    const url = new URL(src, pageHref);
    if (!WEB_SCHEMES.has(url.protocol)) return false;
    target = url.origin;
  } catch {
    return false;
  }
  try {
    win.postMessage(message, target);
    return true;
  } catch {
    return false;
  }
}

export interface ErrorRecord {
  type: string;
  level?: unknown;
  message: string;
  filename?: unknown;
  lineno?: unknown;
  stack?: unknown;
}

export interface ErrorReport {
  records: unknown[];
  crash: boolean;
}

const ERROR_TYPES = new Set(['game-error', 'error', 'crash']);

/** A runtime error report of the game (read by the studio), or null when the message is none. */
export function readErrorReport(data: Record<string, unknown> & { type: string }): ErrorReport | null {
  const isReport =
    ERROR_TYPES.has(data.type) ||
    data.error === true ||
    (data.errorType !== undefined && data.errorType !== null && data.errorType !== '') ||
    (typeof data.message === 'string' && data.message.toLowerCase().includes('error'));
  if (!isReport) return null;
  const records: unknown[] = Array.isArray(data.errors)
    ? data.errors
    : [
        {
          type: (data.errorType as string) || data.type || 'error',
          level: data.level,
          message: (typeof data.message === 'string' && data.message) || (typeof data.error === 'string' && data.error) || 'Unknown error',
          filename: data.filename ?? data.source ?? data.file,
          lineno: data.lineno ?? data.line ?? data.lineNumber,
          stack: data.stack ?? data.stackTrace,
        } satisfies ErrorRecord,
      ];
  const crash =
    data.type === 'crash' || records.some((r) => typeof r === 'object' && r !== null && (r as { type?: unknown }).type === 'crash');
  return { records, crash };
}
