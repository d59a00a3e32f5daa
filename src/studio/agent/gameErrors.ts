// Crash and runtime-error reports posted by the game preview's frame: which messages
// count, and what kind of problem a report is.

export interface GameError {
  type: string;
  level?: string;
  message: string;
  filename?: string;
  line?: number | string;
  stack?: string;
}

export type ErrorKind = 'fixable' | 'oom' | 'graphics' | 'browser-compat' | 'infra';

const DEV_ORIGINS = [/^http:\/\/localhost(:\d+)?$/, /^http:\/\/127\.0\.0\.1(:\d+)?$/];

/**
 * A message counts only when it comes from the preview frame's own window and from the
 * origin that frame was loaded from (a play host); local development origins count in
 * development builds only.
 */
export function acceptFrameMessage(
  event: Pick<MessageEvent, 'origin' | 'source'>,
  frame: { window: unknown; origin: string | null } | null,
  playHost: (origin: string) => boolean,
  development: boolean,
): boolean {
  if (!frame || !frame.window || event.source !== frame.window) return false;
  if (!frame.origin || event.origin !== frame.origin) return false;
  return playHost(event.origin) || (development && DEV_ORIGINS.some((p) => p.test(event.origin)));
}

const text = (v: unknown): string | undefined => (typeof v === 'string' ? v : undefined);

/** The errors of a report, or null when the message is not one. */
export function reportErrors(data: unknown): GameError[] | null {
  if (typeof data !== 'object' || data === null) return null;
  const d = data as Record<string, unknown>;
  const counts =
    d.type === 'game-error' ||
    d.type === 'error' ||
    d.type === 'crash' ||
    d.error === true ||
    d.errorType !== undefined ||
    (typeof d.message === 'string' && /error/i.test(d.message));
  if (!counts) return null;
  if (Array.isArray(d.errors)) return d.errors.filter((e): e is GameError => typeof e === 'object' && e !== null);
  return [
    {
      type: text(d.errorType) ?? text(d.type) ?? 'error',
      level: text(d.level),
      message: text(d.message) ?? text(d.error) ?? 'Unknown error',
      filename: text(d.filename) ?? text(d.source) ?? text(d.file),
      line: (d.lineno ?? d.line ?? d.lineNumber) as number | undefined,
      stack: text(d.stack) ?? text(d.stackTrace),
    },
  ];
}

export const isCrash = (data: unknown, errors: readonly GameError[]) =>
  (typeof data === 'object' && data !== null && (data as { type?: unknown }).type === 'crash') || errors.some((e) => e.type === 'crash');

type Kind = ErrorKind | 'noise' | 'warning';

const ROWS: [Kind, RegExp][] = [
  ['oom', /array buffer allocation failed|memory access out of bounds|cannot enlarge memory|abort\(.*oom|\bout of memory\b/i],
  ['graphics', /error creating webgl context|webglrenderer: context lost|\bcontext_lost_webgl\b/i],
  [
    'browser-compat',
    /emscripten-generated code requires|wasm simd unsupported|sharedarraybuffer.*(not defined|is not available)|please report this bug to chromium/i,
  ],
  [
    'infra',
    /^(network error|load failed\.?|error)$|failed to fetch|error in input stream|net::err_|\bengine is not defined\b|\bfunction signature mismatch\b/i,
  ],
  [
    'noise',
    /pointer ?lock|user gesture is required|cannot redefine property: ethereum|metamask|(chrome|moz|safari)-extension:\/\/|resizeobserver loop (completed with undelivered notifications|limit exceeded)/i,
  ],
  [
    'warning',
    /compatibility renderer does not support particle (trails|sub-emitters)|sub-emitter modes other than \w+ are not supported in the compatibility renderer|^image format \w+ not supported by hardware, converting to \w+/i,
  ],
];

const SHADER =
  /shaderSource' on 'WebGL2?RenderingContext': parameter 1 is not of type 'WebGLShader'|WebGL2?RenderingContext\.shaderSource: Argument 1 (does not implement interface WebGLShader|is not an object)/i;
const WARN_LEVEL = /^(warn|warning|console\.warn)$/i;

function classifyOne(e: GameError): Kind {
  if ([e.level, e.type].some((v) => typeof v === 'string' && WARN_LEVEL.test(v))) return 'warning';
  const message = e.message ?? '';
  if (SHADER.test(message)) return /\bnull\b/i.test(message) ? 'graphics' : 'fixable';
  const errorLine = /^\s*(USER )?((SCRIPT|SHADER) )?ERROR:/m.test(message);
  if (!errorLine && /^\s*(USER )?WARNING:/m.test(message)) return 'warning';
  for (const [kind, pattern] of ROWS) {
    if (kind === 'warning' && errorLine) continue;
    if (pattern.test(message.trim())) return kind;
  }
  return 'fixable';
}

const isStackLine = (m: string) => /^(at: |GDScript backtrace)|\[\d+\].*\(res:\/\//.test(m.trim());

/** The report's kind and the first message of that kind; null for warnings and noise. */
export function classifyReport(errors: readonly GameError[]): { kind: ErrorKind; message: string } | null {
  let previous: Kind = 'warning';
  const kinds = errors.map((e) => {
    const k = isStackLine(e.message ?? '') ? previous : classifyOne(e);
    previous = k;
    return k;
  });
  if (kinds.includes('graphics')) {
    errors.forEach((e, i) => {
      if (kinds[i] === 'fixable' && SHADER.test(e.message ?? '')) kinds[i] = 'graphics';
    });
  }
  for (const kind of ['fixable', 'oom', 'graphics', 'browser-compat', 'infra'] as ErrorKind[]) {
    const at = kinds.indexOf(kind);
    if (at >= 0) return { kind, message: errors[at].message || 'Unknown error' };
  }
  return null;
}
