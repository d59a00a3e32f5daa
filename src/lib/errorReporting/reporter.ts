// The page's error reporting. Reports are accepted from the first moment: until the
// client starts (late, after load) they wait in a small buffer together with the user
// to attach; then they pass the before-send chain and go to the ingest endpoint.
import { createBeforeSend, type Breadcrumb, type ReportEvent } from './beforeSend';
import type { Endpoint } from './dsn';
import { scrubText } from './scrub';
import { createTrace } from './trace';

export interface ReportOptions {
  level?: 'error' | 'warning' | 'info';
  tags?: Record<string, string>;
  extra?: Record<string, unknown>;
  fingerprint?: string[];
}

export interface ReportUser {
  id: string;
  username?: string;
}

export interface RecentError {
  message: string;
  at: string;
}

export const MAX_PENDING = 50;
export const MAX_RECENT = 10;
/** Breadcrumbs kept for the next events; the oldest go first. */
export const MAX_BREADCRUMBS = 100;

export function errorMessage(error: unknown): string {
  try {
    if (error instanceof Error) return error.name && error.name !== 'Error' ? `${error.name}: ${error.message}` : error.message;
    return String(error);
  } catch {
    return 'Unknown error';
  }
}

export interface StartOptions {
  endpoint: Endpoint | null;
  environment: string;
  release: string;
  tags: Record<string, string>;
  forcedReloadAt: () => number;
  send?: (endpoint: Endpoint, report: SentReport) => Promise<void>;
  location?: () => string;
  /** The page path a trace belongs to (tests). */
  path?: () => string;
}

/** What one report sends, scrubbed, before it is wrapped for the ingest. */
export interface SentReport extends Omit<ReportEvent, 'rejection' | 'apiNetworkFailure'> {
  release: string;
  environment: string;
  timestamp: string;
}

const randomEventId = (): string => {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
};

/**
 * The ingest's envelope: a header line, an item header line and the event, each one
 * line of JSON. The event carries the service's field shapes (exception values,
 * breadcrumb values); the stack lines travel as they were read.
 */
export function toEnvelope(endpoint: Endpoint, report: SentReport, eventId: string = randomEventId()): string {
  const { exception, breadcrumbs, message, ...rest } = report;
  const event = {
    ...rest,
    event_id: eventId,
    platform: 'javascript',
    message,
    logentry: { message },
    exception: exception ? { values: [{ type: exception.type, value: exception.value }] } : undefined,
    extra: exception ? { ...rest.extra, stack: exception.frames } : rest.extra,
    breadcrumbs: { values: breadcrumbs },
  };
  return [
    JSON.stringify({ event_id: eventId, sent_at: report.timestamp, dsn: endpoint.dsn }),
    JSON.stringify({ type: 'event' }),
    JSON.stringify(event),
  ].join('\n');
}

const postEnvelope = async (endpoint: Endpoint, report: SentReport) => {
  await fetch(endpoint.url, {
    method: 'POST',
    headers: { 'content-type': 'text/plain;charset=UTF-8' },
    body: toEnvelope(endpoint, report),
    keepalive: true,
  });
};

export function createReporter() {
  const pending: [unknown, ReportOptions][] = [];
  const recent: RecentError[] = [];
  const breadcrumbs: Breadcrumb[] = [];
  let pendingUser: ReportUser | null = null;
  let running: ((error: unknown, options: ReportOptions) => void) | null = null;
  let trace: (() => Record<string, string>) | null = null;

  const remember = (error: unknown) => {
    recent.push({ message: scrubText(errorMessage(error)).slice(0, 1000), at: new Date().toISOString() });
    if (recent.length > MAX_RECENT) recent.shift();
  };

  return {
    report(error: unknown, options: ReportOptions = {}) {
      remember(error);
      if (running) running(error, options);
      else if (pending.length < MAX_PENDING) pending.push([error, options]);
    },
    /** Kept from the first moment and sent (scrubbed) with every later event. */
    addBreadcrumb(crumb: Omit<Breadcrumb, 'timestamp'>) {
      breadcrumbs.push({ ...crumb, timestamp: new Date().toISOString() });
      if (breadcrumbs.length > MAX_BREADCRUMBS) breadcrumbs.shift();
    },
    setUser(user: ReportUser | null) {
      pendingUser = user;
    },
    /** The last errors, scrubbed, for a problem report. */
    recentErrors: (): RecentError[] => recent.map((r) => ({ ...r })),
    started: () => running !== null,
    /** Headers tying a request to this page's reports; none before the start or without an endpoint. */
    traceHeaders: (): Record<string, string> => (trace ? trace() : {}),
    start(o: StartOptions) {
      if (running) return;
      const beforeSend = createBeforeSend({ environment: o.environment, forcedReloadAt: o.forcedReloadAt });
      const send = o.send ?? postEnvelope;
      const where = o.location ?? (() => window.location.href);
      if (o.endpoint) trace = createTrace({ environment: o.environment, release: o.release, publicKey: o.endpoint.key, path: o.path });
      running = (error, options) => {
        const isError = error instanceof Error;
        const apiError = error as { isAxiosError?: boolean; response?: unknown } | null;
        const event: ReportEvent = {
          message: errorMessage(error),
          level: options.level ?? 'error',
          exception: isError
            ? {
                type: error.name || 'Error',
                value: error.message,
                frames: (error.stack ?? '')
                  .split('\n')
                  .slice(1, 30)
                  .map((l) => l.trim()),
              }
            : undefined,
          fingerprint: options.fingerprint,
          tags: { ...o.tags, ...options.tags },
          extra: options.extra ?? {},
          request: { url: where() },
          breadcrumbs: breadcrumbs.map((b) => ({ ...b })),
          user: pendingUser,
          rejection: isError ? undefined : error,
          apiNetworkFailure: !!apiError?.isAxiosError && !apiError.response,
        };
        const ready = beforeSend(event);
        if (!ready || !o.endpoint) return;
        const { rejection: _r, apiNetworkFailure: _a, ...body } = ready;
        void send(o.endpoint, { ...body, release: o.release, environment: o.environment, timestamp: new Date().toISOString() }).catch(
          () => {},
        );
      };
      for (const [error, options] of pending.splice(0)) running(error, options);
    },
  };
}

export type Reporter = ReturnType<typeof createReporter>;
