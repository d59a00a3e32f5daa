import { ENGINE_ORIGIN, ENGINE_V2_ORIGIN } from '../config/buildSettings';

// Trace headers that tie an API request to the page's error reports. One trace per
// page address (a navigation starts a new one); every request gets its own span id.
// The sampling decision is made once per trace, so a whole navigation is kept or not.

export const TRACE_SAMPLE_RATES: Record<string, number> = { production: 0.02, staging: 0.1, development: 0 };

export interface TraceOptions {
  environment: string;
  release: string;
  publicKey: string;
  /** The page address; a new path starts a new trace. */
  path?: () => string;
  random?: () => number;
  randomHex?: (length: number) => string;
}

function cryptoHex(length: number): string {
  const bytes = new Uint8Array(Math.ceil(length / 2));
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0'))
    .join('')
    .slice(0, length);
}

export function createTrace(o: TraceOptions): () => Record<string, string> {
  const rate = TRACE_SAMPLE_RATES[o.environment] ?? 0;
  const random = o.random ?? Math.random;
  const hex = o.randomHex ?? cryptoHex;
  const path = o.path ?? (() => window.location.pathname);
  let current: { path: string; id: string; sampled: boolean } | null = null;
  return () => {
    const here = path();
    if (!current || current.path !== here) current = { path: here, id: hex(32), sampled: rate > 0 && random() < rate };
    const baggage = [
      ['sentry-environment', o.environment],
      ['sentry-release', o.release],
      ['sentry-public_key', o.publicKey],
      ['sentry-trace_id', current.id],
      ['sentry-sample_rate', String(rate)],
      ['sentry-sampled', String(current.sampled)],
    ]
      .map(([k, v]) => `${k}=${encodeURIComponent(v)}`)
      .join(',');
    return { 'sentry-trace': `${current.id}-${hex(16)}-${current.sampled ? 1 : 0}`, baggage };
  };
}

/** Origins besides the API's that take the trace headers: the game engine servers. */
export const TRACE_PROPAGATION_TARGETS: readonly string[] = [ENGINE_ORIGIN, ENGINE_V2_ORIGIN];
