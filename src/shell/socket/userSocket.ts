// The signed-in user's live connection: a ticket from the API, a WebSocket with pings
// and a silence check, backoff between attempts, a pause while the page stays hidden,
// and polling of the unread counts whenever it is not connected.
import { parseSocketMessage, type SocketEvent } from './messages';
import { resolveSocketUrl } from './socketUrl';
import { sameUnread, type UnreadCounts } from './unread';

export type SocketStatus = 'idle' | 'connecting' | 'reconnecting' | 'open' | 'paused' | 'unavailable';

/** Live in every state but idle and unavailable: the lists need not poll. */
export const isLiveStatus = (s: SocketStatus) => s !== 'idle' && s !== 'unavailable';

export interface SocketLike {
  send(data: string): void;
  close(): void;
  onopen: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  onclose: ((ev: unknown) => void) | null;
  onerror: ((ev: unknown) => void) | null;
}

export interface UserSocketDeps {
  apiOrigin: string;
  /** POST /activity/ticket/; rejects with an error carrying `status` when answered. */
  requestTicket: () => Promise<{ ws_url?: unknown; ticket?: unknown }>;
  fetchUnread: () => Promise<UnreadCounts | null>;
  createSocket: (url: string) => SocketLike;
  onStatus: (status: SocketStatus) => void;
  onEvent: (event: SocketEvent, context: { reconnect: boolean }) => void;
  /** Polled counts that differ from the cached ones. */
  onPolledUnread: (unread: UnreadCounts) => void;
  cachedUnread: () => UnreadCounts | null;
  random?: () => number;
  isOnline?: () => boolean;
  isHidden?: () => boolean;
  target?: Pick<Window, 'addEventListener' | 'removeEventListener'>;
  doc?: Pick<Document, 'addEventListener' | 'removeEventListener'>;
}

export const BACKOFF_MS = [1000, 2000, 5000, 10000, 20000, 30000];
export const PING_MS = 25000;
export const SILENCE_CHECK_MS = 10000;
export const SILENCE_LIMIT_MS = 70000;
export const HIDDEN_PAUSE_MS = 60000;
export const POLL_MS = 60000;

const FINAL_STATUSES = new Set([401, 403, 404]);

function statusOf(error: unknown): number | undefined {
  const e = error as { status?: unknown; response?: { status?: unknown } } | null;
  const s = e?.status ?? e?.response?.status;
  return typeof s === 'number' ? s : undefined;
}

export function createUserSocket(deps: UserSocketDeps) {
  const random = deps.random ?? Math.random;
  const isOnline = deps.isOnline ?? (() => navigator.onLine !== false);
  const isHidden = deps.isHidden ?? (() => document.visibilityState === 'hidden');
  const win = deps.target ?? window;
  const doc = deps.doc ?? document;

  let status: SocketStatus = 'idle';
  let stopped = true;
  let paused = false;
  let everOpen = false;
  let attempt = 0;
  let socket: SocketLike | null = null;
  let generation = 0;
  let lastMessageAt = 0;
  let retryTimer: ReturnType<typeof setTimeout> | null = null;
  let waitingOnline = false;
  let pauseTimer: ReturnType<typeof setTimeout> | null = null;
  let pingTimer: ReturnType<typeof setInterval> | null = null;
  let silenceTimer: ReturnType<typeof setInterval> | null = null;
  let pollTimer: ReturnType<typeof setInterval> | null = null;

  const setStatus = (next: SocketStatus) => {
    if (status === next) return;
    status = next;
    deps.onStatus(next);
  };

  const clearSocketTimers = () => {
    if (pingTimer) clearInterval(pingTimer);
    if (silenceTimer) clearInterval(silenceTimer);
    pingTimer = silenceTimer = null;
  };

  const dropSocket = () => {
    clearSocketTimers();
    const s = socket;
    socket = null;
    generation += 1;
    if (s) {
      s.onopen = s.onmessage = s.onclose = s.onerror = null;
      try {
        s.close();
      } catch {
        // already closed
      }
    }
  };

  const clearRetry = () => {
    if (retryTimer) clearTimeout(retryTimer);
    retryTimer = null;
    waitingOnline = false;
  };

  const stopPolling = () => {
    if (pollTimer) clearInterval(pollTimer);
    pollTimer = null;
  };

  const poll = () => {
    deps.fetchUnread().then(
      (unread) => {
        if (!unread || stopped || pollTimer === null) return;
        if (!sameUnread(unread, deps.cachedUnread())) deps.onPolledUnread(unread);
      },
      () => {},
    );
  };

  const startPolling = () => {
    if (pollTimer) return;
    pollTimer = setInterval(poll, POLL_MS);
    poll();
  };

  const scheduleRetry = () => {
    if (stopped || paused) return;
    clearRetry();
    startPolling();
    if (!isOnline()) {
      waitingOnline = true;
      return;
    }
    const step = BACKOFF_MS[Math.min(attempt, BACKOFF_MS.length - 1)];
    attempt += 1;
    retryTimer = setTimeout(
      () => {
        retryTimer = null;
        connect();
      },
      step * (0.8 + 0.4 * random()),
    );
  };

  const onMessage = (data: unknown) => {
    lastMessageAt = Date.now();
    const event = parseSocketMessage(data);
    if (!event || event.type === 'pong') return;
    let reconnect = false;
    if (event.type === 'ready') {
      reconnect = everOpen;
      everOpen = true;
      attempt = 0;
      stopPolling();
      setStatus('open');
    }
    deps.onEvent(event, { reconnect });
  };

  const openSocket = (url: string, ticket: string) => {
    dropSocket();
    const mine = generation;
    let s: SocketLike;
    try {
      s = deps.createSocket(url);
    } catch {
      scheduleRetry();
      return;
    }
    socket = s;
    s.onopen = () => {
      if (mine !== generation) return;
      lastMessageAt = Date.now();
      s.send(JSON.stringify({ type: 'auth', ticket }));
      pingTimer = setInterval(() => {
        try {
          s.send(JSON.stringify({ type: 'ping' }));
        } catch {
          // the close handler retries
        }
      }, PING_MS);
      silenceTimer = setInterval(() => {
        if (Date.now() - lastMessageAt <= SILENCE_LIMIT_MS) return;
        dropSocket();
        scheduleRetry();
      }, SILENCE_CHECK_MS);
    };
    s.onmessage = (ev) => {
      if (mine === generation) onMessage(ev.data);
    };
    s.onclose = () => {
      if (mine !== generation) return;
      dropSocket();
      scheduleRetry();
    };
    s.onerror = () => {};
  };

  const connect = () => {
    if (stopped || paused) return;
    clearRetry();
    setStatus(everOpen ? 'reconnecting' : 'connecting');
    const mine = generation;
    deps.requestTicket().then(
      (answer) => {
        if (stopped || paused || mine !== generation) return;
        const url = typeof answer?.ws_url === 'string' ? resolveSocketUrl(answer.ws_url, deps.apiOrigin) : null;
        if (!url || typeof answer.ticket !== 'string' || !answer.ticket) {
          scheduleRetry();
          return;
        }
        openSocket(url, answer.ticket);
      },
      (error) => {
        if (stopped || paused || mine !== generation) return;
        const code = statusOf(error);
        if (code !== undefined && FINAL_STATUSES.has(code)) {
          // The server has no socket for this user: stop for good, the lists poll instead.
          stopped = true;
          teardown();
          setStatus('unavailable');
          return;
        }
        scheduleRetry();
      },
    );
  };

  const pause = () => {
    pauseTimer = null;
    if (stopped || paused) return;
    paused = true;
    clearRetry();
    stopPolling();
    dropSocket();
    setStatus('paused');
  };

  const onVisibility = () => {
    if (stopped) return;
    if (isHidden()) {
      if (!pauseTimer && !paused) pauseTimer = setTimeout(pause, HIDDEN_PAUSE_MS);
      return;
    }
    if (pauseTimer) clearTimeout(pauseTimer);
    pauseTimer = null;
    if (paused) {
      paused = false;
      attempt = 0;
      connect();
    }
  };

  const onOnline = () => {
    if (stopped || paused) return;
    if (retryTimer || waitingOnline) {
      attempt = 0;
      connect();
    }
  };

  const teardown = () => {
    clearRetry();
    stopPolling();
    dropSocket();
    if (pauseTimer) clearTimeout(pauseTimer);
    pauseTimer = null;
    doc.removeEventListener('visibilitychange', onVisibility);
    win.removeEventListener('online', onOnline);
  };

  return {
    start() {
      if (!stopped) return;
      stopped = false;
      paused = false;
      everOpen = false;
      attempt = 0;
      doc.addEventListener('visibilitychange', onVisibility);
      win.addEventListener('online', onOnline);
      if (isHidden()) pauseTimer = setTimeout(pause, HIDDEN_PAUSE_MS);
      connect();
    },
    stop() {
      stopped = true;
      paused = false;
      teardown();
      setStatus('idle');
    },
    status: () => status,
    polling: () => pollTimer !== null,
  };
}

export type UserSocket = ReturnType<typeof createUserSocket>;
