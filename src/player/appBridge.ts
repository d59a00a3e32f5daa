// The bridge between the app-host page and the maker's mobile application. The page
// says hello until the application welcomes it with a nonce; from then on only messages
// that carry that nonce are taken, and every message is checked field by field first.
// Messages the page sends before the welcome wait in a small queue.

export const APP_PREFIX = 'korvel-app:';
export const QUEUE_MAX = 32;
export const HELLO_TIMES_MS = [1000, 2000, 3000, 4000] as const;
export const REHELLO_MS = 3000;

const NONCE = /^[A-Za-z0-9_-]{22,128}$/;
const TOKEN = /^[A-Za-z0-9._~+/=-]{8,4096}$/;
const GUEST_ID = /^[A-Za-z0-9_-]{8,128}$/;
const GAME_ID = /^[A-Za-z0-9_-]{1,64}$/;
const SURFACE = /^(?:app|app_[a-z0-9_.-]{1,36}|rail:app_[a-z0-9_.-]{1,31})$/;

export type AppMessage =
  | { type: 'welcome'; nonce: string; features: string[] }
  | { type: 'session'; nonce: string; scheme: 'Token' | 'Bearer' | null; token: string | null; guestId: string }
  | { type: 'start'; nonce: string; gameId: string; studio: boolean; running: boolean; surface: string }
  | { type: 'sound'; nonce: string; muted: boolean }
  | { type: 'pause' | 'resume'; nonce: string };

/** The entry surface a start message names: "app", "app_…" or "rail:app_…"; anything else reads "app". */
export function entrySurface(value: unknown): string {
  return typeof value === 'string' && SURFACE.test(value) ? value : 'app';
}

/** A message from the application, checked; null when it is not one this page takes. */
export function readAppMessage(raw: unknown, knownFeatures: readonly string[] = []): AppMessage | null {
  let data: unknown = raw;
  if (typeof raw === 'string') {
    try {
      data = JSON.parse(raw);
    } catch {
      return null;
    }
  }
  if (typeof data !== 'object' || data === null || Array.isArray(data)) return null;
  const m = data as Record<string, unknown>;
  if (m.v !== 1 || typeof m.type !== 'string' || !m.type.startsWith(APP_PREFIX)) return null;
  if (typeof m.nonce !== 'string' || !NONCE.test(m.nonce)) return null;
  const nonce = m.nonce;
  switch (m.type.slice(APP_PREFIX.length)) {
    case 'welcome': {
      const features = Array.isArray(m.features)
        ? m.features.filter((f): f is string => typeof f === 'string' && knownFeatures.includes(f))
        : [];
      return { type: 'welcome', nonce, features };
    }
    case 'session': {
      const scheme = m.scheme === 'Token' || m.scheme === 'Bearer' ? m.scheme : m.scheme === null ? null : undefined;
      const token = typeof m.token === 'string' && TOKEN.test(m.token) ? m.token : m.token === null ? null : undefined;
      if (scheme === undefined || token === undefined) return null;
      // A scheme and a token come together; both null is a guest.
      if ((scheme === null) !== (token === null)) return null;
      if (typeof m.guestId !== 'string' || !GUEST_ID.test(m.guestId)) return null;
      return { type: 'session', nonce, scheme, token, guestId: m.guestId };
    }
    case 'start':
      if (typeof m.gameId !== 'string' || !GAME_ID.test(m.gameId)) return null;
      return {
        type: 'start',
        nonce,
        gameId: m.gameId,
        studio: m.build === 'studio',
        running: m.running === true,
        surface: entrySurface(m.surface),
      };
    case 'sound':
      return typeof m.muted === 'boolean' ? { type: 'sound', nonce, muted: m.muted } : null;
    case 'pause':
    case 'resume':
      return { type: m.type.slice(APP_PREFIX.length) as 'pause' | 'resume', nonce };
    default:
      return null;
  }
}

export interface BridgeDeps {
  /** The application's channel (a JSON string). */
  post(text: string): void;
  visible(): boolean;
  /** Re-hello may be switched off by a build setting. */
  reHello?: boolean;
  knownFeatures?: readonly string[];
}

export interface BridgeHandlers {
  welcome?(features: string[]): void;
  reconnect?(): void;
  session?(m: Extract<AppMessage, { type: 'session' }>): void;
  start?(m: Extract<AppMessage, { type: 'start' }>): void;
  sound?(muted: boolean): void;
  pause?(): void;
  resume?(): void;
}

export class AppBridge {
  nonce: string | null = null;
  private queue: Array<Record<string, unknown>> = [];
  private timers: Array<ReturnType<typeof setTimeout>> = [];
  private rehello: ReturnType<typeof setInterval> | null = null;
  private reHelloOn: boolean;
  private readySent = false;
  private helloSinceReady = false;
  private disposed = false;
  handlers: BridgeHandlers = {};

  constructor(
    private readonly gameId: string,
    private readonly deps: BridgeDeps,
  ) {
    this.reHelloOn = deps.reHello !== false;
  }

  start() {
    this.hello();
    for (const at of HELLO_TIMES_MS) this.timers.push(setTimeout(() => this.nonce === null && this.hello(), at));
    this.timers.push(setTimeout(() => this.startReHello(), HELLO_TIMES_MS[HELLO_TIMES_MS.length - 1]));
  }

  private hello() {
    if (this.disposed) return;
    this.deps.post(JSON.stringify({ v: 1, type: `${APP_PREFIX}hello`, gameId: this.gameId }));
    if (this.readySent) this.helloSinceReady = true;
  }

  private startReHello() {
    if (!this.reHelloOn || this.disposed || this.rehello) return;
    this.rehello = setInterval(() => {
      if (this.deps.visible()) this.hello();
    }, REHELLO_MS);
  }

  private stopReHello() {
    if (this.rehello) clearInterval(this.rehello);
    this.rehello = null;
  }

  /** The application's call: a message object or JSON string. */
  receive(raw: unknown) {
    if (this.disposed) return;
    const m = readAppMessage(raw, this.deps.knownFeatures);
    if (!m) return;
    if (m.type === 'welcome') {
      this.welcome(m.nonce, m.features);
      return;
    }
    // Nothing is taken before a welcome has set the nonce, and only with it after.
    if (this.nonce === null || m.nonce !== this.nonce) return;
    const h = this.handlers;
    if (m.type === 'session') h.session?.(m);
    else if (m.type === 'start') h.start?.(m);
    else if (m.type === 'sound') h.sound?.(m.muted);
    else if (m.type === 'pause') h.pause?.();
    else h.resume?.();
  }

  private welcome(nonce: string, features: string[]) {
    if (nonce === this.nonce) {
      // The application confirms it heard game-ready: re-hello stops.
      if (this.readySent && this.helloSinceReady) this.stopReHello();
      return;
    }
    if (this.nonce !== null && !this.rehello) return;
    const reconnected = this.nonce !== null;
    this.nonce = nonce;
    for (const queued of this.queue.splice(0)) this.post(queued);
    this.handlers.welcome?.(features);
    if (reconnected) this.handlers.reconnect?.();
  }

  private post(body: Record<string, unknown>) {
    this.deps.post(JSON.stringify({ v: 1, ...body, nonce: this.nonce }));
  }

  send(type: 'game-ready' | 'game-error' | 'host-error', extra: Record<string, unknown> = {}) {
    if (this.disposed) return;
    const body = { ...extra, type: `${APP_PREFIX}${type}` };
    if (type === 'game-ready') {
      this.readySent = true;
      this.helloSinceReady = false;
      this.stopReHello();
      this.startReHello();
    }
    if (this.nonce === null) {
      if (this.queue.length >= QUEUE_MAX) this.queue.shift();
      this.queue.push(body);
      return;
    }
    this.post(body);
  }

  dispose() {
    this.disposed = true;
    for (const t of this.timers) clearTimeout(t);
    this.stopReHello();
    this.queue = [];
  }
}
