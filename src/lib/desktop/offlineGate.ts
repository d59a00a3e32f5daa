// Whether the API server can be reached at all, for the desktop program's offline
// screen, and how long the screen waits between attempts.
import { REST_BASE } from '../config/buildSettings';

export const PROBE_TIMEOUT_MS = 8000;
/** Seconds between attempts, the last one repeating; the in-app overlay uses it too. */
export const RETRY_SCHEDULE_S = [5, 10, 20, 40, 60];

/** Seconds before the next attempt after `attempt` failed ones (5 s for anything odd). */
export function gateDelayS(attempt: number): number {
  const index = attempt - 1;
  if (!Number.isFinite(index) || index < 0) return RETRY_SCHEDULE_S[0];
  return RETRY_SCHEDULE_S[Math.min(index, RETRY_SCHEDULE_S.length - 1)];
}

/** An answer that has not come within the probe's time counts as unreachable, like a probe's. */
export function withinProbeTime(answer: Promise<boolean>, timeoutMs = PROBE_TIMEOUT_MS): Promise<boolean> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<boolean>((resolve) => {
    timer = setTimeout(() => resolve(false), timeoutMs);
  });
  return Promise.race([answer.catch(() => false), late]).finally(() => clearTimeout(timer));
}

/** Any answer at all means reachable (the body is opaque); an error or the time-out means not. */
export async function probeApi(fetchImpl: typeof fetch = fetch, base = REST_BASE, timeoutMs = PROBE_TIMEOUT_MS): Promise<boolean> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    await fetchImpl(`${base.replace(/\/+$/, '')}/users/me/`, {
      mode: 'no-cors',
      credentials: 'omit',
      cache: 'no-store',
      signal: controller.signal,
    });
    return true;
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}
