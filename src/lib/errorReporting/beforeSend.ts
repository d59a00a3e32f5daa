// The chain every error event passes before it is sent: environment and forced-reload
// gates, noise filters, the per-key limit, then scrubbing.
import { FILTERED, scrubData, scrubText, scrubUrl } from './scrub';

/** A step the page took before an error, sent with the error's event. */
export interface Breadcrumb {
  category: string;
  level?: 'error' | 'warning' | 'info';
  message?: string;
  data?: Record<string, unknown>;
  /** ISO time it was added. */
  timestamp?: string;
}

export interface ReportEvent {
  message: string;
  level: 'error' | 'warning' | 'info';
  exception?: { type: string; value: string; frames: string[] };
  fingerprint?: string[];
  tags: Record<string, string>;
  extra: Record<string, unknown>;
  request?: { url: string };
  breadcrumbs: Breadcrumb[];
  transaction?: string;
  user?: { id: string; username?: string } | null;
  /** The value reported, when it was not an Error. */
  rejection?: unknown;
  /** An API error without a response. */
  apiNetworkFailure?: boolean;
}

export const MAX_PER_KEY = 3;
const FETCH_FAILURES = new Set(['Failed to fetch', 'Load failed', 'NetworkError when attempting to fetch resource.']);
const PUSH_MODULES = /\/(firebase|push-backend|messaging)[^/]*\.js/i;
const WALLET_CODES = new Set([4001, 4100, 4200, 4900, 4901]);
const WALLET_WORDS = /wallet|ethereum|metamask|tronlink|tronweb|phantom|solana|web3/i;
export const IGNORED_MESSAGES: RegExp[] = [
  /ResizeObserver loop/,
  /Failed to register a ServiceWorker/,
  /ServiceWorker script.*encountered an error/,
  /Service workers are off/,
  /Failed to load.*service.?worker/i,
  /Error invoking post(Message|Event)/,
  /Java object is gone/,
  /Database deleted by request of the user/,
  /Force close delete origin/,
  /QuotaExceededError/,
  /Failed to read the 'localStorage' property/,
  /Can't find variable: localStorage/,
  /Can't find variable: EmptyRanges/,
  /NS_ERROR_FAILURE/,
  /Non-Error promise rejection captured with value: null/,
  /installations\/|Installations:/,
];

export interface BeforeSendOptions {
  environment: string;
  /** When a forced reload last started (0 when never). */
  forcedReloadAt: () => number;
  now?: () => number;
}

export function eventKey(e: ReportEvent): string {
  if (e.fingerprint?.length) return e.fingerprint.join('|');
  if (e.exception) return `${e.exception.type}:${e.exception.value}`;
  return e.message;
}

function walletNoise(e: ReportEvent): boolean {
  const r = e.rejection as { code?: unknown; message?: unknown } | null | undefined;
  if (r === undefined || r === null || r instanceof Error || typeof r !== 'object') return false;
  if (typeof r.code === 'number' && WALLET_CODES.has(r.code)) return true;
  return typeof r.message === 'string' && WALLET_WORDS.test(r.message);
}

export function createBeforeSend(o: BeforeSendOptions) {
  const counts = new Map<string, number>();
  const now = o.now ?? Date.now;
  return (e: ReportEvent): ReportEvent | null => {
    if (o.environment !== 'production') return null;
    const reloadAt = o.forcedReloadAt();
    if (reloadAt && now() - reloadAt < 10_000) return null;
    const text = e.exception?.value ?? e.message;
    if (IGNORED_MESSAGES.some((re) => re.test(text))) return null;
    if (FETCH_FAILURES.has(text) && e.exception?.frames.length && e.exception.frames.every((f) => PUSH_MODULES.test(f))) return null;
    if (walletNoise(e)) return null;
    if (e.apiNetworkFailure) return null;
    let event = e;
    if (text.includes('Network Error')) event = { ...event, fingerprint: ['axios-network-error'] };
    const key = eventKey(event);
    const seen = counts.get(key) ?? 0;
    if (seen >= MAX_PER_KEY) return null;
    counts.set(key, seen + 1);
    return scrubEvent(event);
  };
}

export function scrubEvent(e: ReportEvent): ReportEvent {
  return {
    ...e,
    message: scrubText(e.message),
    exception: e.exception ? { ...e.exception, value: scrubText(e.exception.value) } : undefined,
    request: e.request ? { url: scrubUrl(e.request.url) } : undefined,
    transaction: e.transaction ? scrubUrl(e.transaction) : undefined,
    breadcrumbs: e.breadcrumbs.map((b) => ({
      ...b,
      message: b.message ? scrubText(b.message) : b.message,
      data: b.data ? (scrubData(b.data) as Record<string, unknown>) : undefined,
    })),
    extra: scrubData(e.extra) as Record<string, unknown>,
  };
}

export { FILTERED };
