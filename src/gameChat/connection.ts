// One chat socket per room: a ticket from the API, the socket it names, an auth frame,
// pings and a watchdog; retries with growing waits, paused while the page stays hidden
// and while the browser is offline. Each attempt has a generation, so an answer or a
// socket event of an older attempt is dropped.
import { statusOf } from '../lib/api/errors';
import { chatSocketAddress, parseFrame, reconnectDelay, type ChatFrame } from './model';

export type ConnectionStatus = 'idle' | 'connecting' | 'open' | 'reconnecting' | 'paused' | 'unavailable';

export const PING_MS = 25_000;
export const STALE_MS = 70_000;
export const WATCHDOG_MS = 10_000;
export const HIDDEN_PAUSE_MS = 300_000;

/** The part of a WebSocket the connection uses. */
export interface SocketLike {
  send(data: string): void;
  close(code?: number): void;
  onopen: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  onclose: ((ev: unknown) => void) | null;
  onerror: ((ev: unknown) => void) | null;
}

export interface ConnectionOptions {
  requestTicket(): Promise<{ ws_url?: unknown; ticket?: unknown }>;
  apiOrigin: string;
  onStatus(status: ConnectionStatus): void;
  onFrame(frame: ChatFrame): void;
  onReady(reconnected: boolean): void;
  openSocket?: (url: string) => SocketLike;
  random?: () => number;
  now?: () => number;
}

export class ChatConnection {
  status: ConnectionStatus = 'idle';
  private running = false;
  private paused = false;
  private everReady = false;
  private attempt = 0;
  private generation = 0;
  private socket: SocketLike | null = null;
  private lastFrameAt = 0;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private pauseTimer: ReturnType<typeof setTimeout> | null = null;
  private pingTimer: ReturnType<typeof setInterval> | null = null;
  private watchdog: ReturnType<typeof setInterval> | null = null;
  private waitingOnline = false;

  constructor(private readonly o: ConnectionOptions) {}

  private now = () => (this.o.now ?? Date.now)();

  private setStatus(status: ConnectionStatus) {
    if (this.status === status) return;
    this.status = status;
    this.o.onStatus(status);
  }

  start() {
    if (this.running) return;
    this.running = true;
    this.paused = false;
    this.attempt = 0;
    document.addEventListener('visibilitychange', this.onVisibility);
    window.addEventListener('online', this.onOnline);
    if (document.visibilityState === 'hidden') this.armPause();
    this.connect();
  }

  stop() {
    if (!this.running) return;
    this.running = false;
    this.generation++;
    this.clearTimers();
    if (this.pauseTimer) clearTimeout(this.pauseTimer);
    this.pauseTimer = null;
    this.closeSocket(1000);
    document.removeEventListener('visibilitychange', this.onVisibility);
    window.removeEventListener('online', this.onOnline);
    this.setStatus('idle');
  }

  /** A new attempt at once (a viewer change): the attempt count starts over. */
  restart() {
    if (!this.running) return;
    this.attempt = 0;
    this.connect();
  }

  private clearTimers() {
    if (this.retryTimer) clearTimeout(this.retryTimer);
    if (this.pingTimer) clearInterval(this.pingTimer);
    if (this.watchdog) clearInterval(this.watchdog);
    this.retryTimer = this.pingTimer = this.watchdog = null;
    this.waitingOnline = false;
  }

  private closeSocket(code?: number) {
    const s = this.socket;
    this.socket = null;
    if (!s) return;
    s.onopen = s.onmessage = s.onclose = s.onerror = null;
    try {
      s.close(code);
    } catch {
      // a socket that never opened
    }
  }

  private connect() {
    this.clearTimers();
    this.closeSocket(1000);
    const generation = ++this.generation;
    this.setStatus(this.everReady ? 'reconnecting' : 'connecting');
    this.o.requestTicket().then(
      (answer) => {
        if (generation !== this.generation || !this.running || this.paused) return;
        this.open(generation, answer);
      },
      (error: unknown) => {
        if (generation !== this.generation || !this.running || this.paused) return;
        const status = statusOf(error);
        if (status === 403 || status === 404) {
          this.generation++;
          this.setStatus('unavailable');
          return;
        }
        this.retry();
      },
    );
  }

  private open(generation: number, answer: { ws_url?: unknown; ticket?: unknown }) {
    const url = chatSocketAddress(answer?.ws_url, this.o.apiOrigin);
    const ticket = answer?.ticket;
    if (!url || typeof ticket !== 'string' || ticket === '') {
      this.retry();
      return;
    }
    let socket: SocketLike;
    try {
      socket = this.o.openSocket ? this.o.openSocket(url) : (new WebSocket(url) as unknown as SocketLike);
    } catch {
      this.retry();
      return;
    }
    this.socket = socket;
    this.lastFrameAt = this.now();
    const mine = () => generation === this.generation && this.socket === socket;
    socket.onopen = () => {
      if (!mine()) return;
      socket.send(JSON.stringify({ type: 'auth', ticket }));
      this.pingTimer = setInterval(() => mine() && socket.send(JSON.stringify({ type: 'ping' })), PING_MS);
      this.watchdog = setInterval(() => {
        if (mine() && this.now() - this.lastFrameAt > STALE_MS) this.retry();
      }, WATCHDOG_MS);
    };
    socket.onmessage = (ev) => {
      if (!mine()) return;
      this.lastFrameAt = this.now();
      const frame = parseFrame(ev.data);
      if (!frame || frame.type === 'pong') return;
      if (frame.type === 'ready') {
        const reconnected = this.everReady;
        this.everReady = true;
        this.attempt = 0;
        this.setStatus('open');
        this.o.onReady(reconnected);
        return;
      }
      this.o.onFrame(frame);
    };
    socket.onclose = () => {
      if (mine()) this.retry();
    };
    // An error is followed by a close; the close decides.
    socket.onerror = () => {};
  }

  private retry() {
    if (!this.running || this.paused) return;
    this.clearTimers();
    this.closeSocket();
    this.generation++;
    this.setStatus(this.everReady ? 'reconnecting' : 'connecting');
    if (typeof navigator !== 'undefined' && navigator.onLine === false) {
      this.waitingOnline = true;
      return;
    }
    const delay = reconnectDelay(this.attempt, this.o.random);
    this.attempt++;
    this.retryTimer = setTimeout(() => this.connect(), delay);
  }

  private armPause() {
    if (this.pauseTimer) clearTimeout(this.pauseTimer);
    this.pauseTimer = setTimeout(() => {
      this.pauseTimer = null;
      if (!this.running) return;
      this.paused = true;
      this.generation++;
      this.clearTimers();
      this.closeSocket(1000);
      this.setStatus('paused');
    }, HIDDEN_PAUSE_MS);
  }

  private onVisibility = () => {
    if (document.visibilityState === 'hidden') {
      this.armPause();
      return;
    }
    if (this.pauseTimer) clearTimeout(this.pauseTimer);
    this.pauseTimer = null;
    if (this.paused) {
      this.paused = false;
      this.attempt = 0;
      this.connect();
    }
  };

  private onOnline = () => {
    if (this.waitingOnline && this.running && !this.paused) this.connect();
  };
}
