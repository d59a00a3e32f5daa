// In the mobile application's game host the application owns the session: it hands
// the page an authorization (scheme and token) shortly after start. The page's session
// waits for it a bounded time and never stores, checks or removes a key of its own.
import type { ApiClient, InAppAuth } from '../lib/api/client';

export const HOST_HANDOVER_WAIT_MS = 4000;

export interface HostSession {
  /** The application's session message arrived. */
  handOver(auth: InAppAuth): void;
  /** True once a session was handed over, false when none came within the wait. */
  waitFor(timeoutMs?: number): Promise<boolean>;
}

export function createHostSession(api: ApiClient): HostSession {
  let handed: InAppAuth | null = null;
  const waiting = new Set<(ok: boolean) => void>();
  api.setInAppAuth(() => handed);
  return {
    handOver(auth) {
      if (!auth.token) return;
      handed = { scheme: auth.scheme, token: auth.token };
      for (const resolve of Array.from(waiting)) resolve(true);
      waiting.clear();
    },
    waitFor(timeoutMs = HOST_HANDOVER_WAIT_MS) {
      if (handed) return Promise.resolve(true);
      return new Promise((resolve) => {
        const done = (ok: boolean) => {
          clearTimeout(timer);
          waiting.delete(done);
          resolve(ok);
        };
        const timer = setTimeout(() => done(false), timeoutMs);
        waiting.add(done);
      });
    },
  };
}
