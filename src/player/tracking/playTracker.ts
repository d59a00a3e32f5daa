// Counting one play of a game: the start, a heartbeat every 15 s with the active seconds
// and interactions, the game's own gameplay events, and beacons when the page goes away.
// Its per-second work runs on plain timers, outside any render: the game shares the
// page's main thread.
import { statusOf } from '../../lib/api/errors';
import type { ApiClient } from '../../lib/api';
import { GameMessage, messageData } from '../protocol/messages';
import { EVENT_MAX_BYTES, EVENTS_PER_BATCH, jsonBytes, playApiPath, sendPlayBeacon, splitEventBatches, type PlayRoute } from './beacon';

export const TICK_MS = 1000;
export const HEARTBEAT_MS = 15_000;
export const PROBE_MS = 15_000;
export const EVENT_FLUSH_MS = 10_000;
export const IDLE_AFTER_MS = 10 * 60 * 1000;
export const STARTED_AFTER_S = 3;
export const BUFFER_FLUSH_AT = 100;
export const BUFFER_TRIM_ABOVE = 200;
export const TIMING_CAP_MS = 600_000;

export interface PlayTrackerOptions {
  surface: 'play' | 'launch';
  isOwner: boolean;
  gameName?: string | null;
  gamePublicId?: string | null;
  /** The game's analytics fields, added to "Game Play Started". */
  analytics?: Record<string, unknown>;
  entryFields: () => Record<string, unknown>;
}

export interface PlayTrackerDeps {
  api: Pick<ApiClient, 'post'>;
  win: Window;
  frameWindow: () => Window | null;
  /** The origin the game frame was given: where the activity probe is addressed. */
  frameOrigin?: () => string | null;
  report: (name: string, props: Record<string, unknown>) => void;
  beacon?: (gameId: number, route: PlayRoute, body: unknown) => void;
  now?: () => number;
  monotonic?: () => number;
}

interface StartAnswer {
  play_token?: string;
  play_id?: number;
}

export class PlayTracker {
  duration = 0;
  interactions = 0;
  token: string | null = null;
  playId: number | null = null;
  buffer: unknown[] = [];
  loadMs: number | null = null;
  firstInputMs: number | null = null;

  private lastActivity: number;
  private readonly startedAt: number;
  private startedReported = false;
  private gameReportsActivity = false;
  private knownGameWindow: Window | null = null;
  private padStamps = new Map<number, number>();
  private restarting = false;
  private fromRestart = false;
  private heartbeatOkSinceRestart = false;
  private stopped = false;
  private finalSent = false;
  private ended = false;
  private timers: Array<ReturnType<typeof setInterval>> = [];
  private heartbeatTimer: ReturnType<typeof setInterval> | null = null;
  private readonly cleanups: Array<() => void> = [];
  private readonly now: () => number;
  private readonly mono: () => number;
  private readonly beacon: (gameId: number, route: PlayRoute, body: unknown) => void;

  constructor(
    readonly gameId: number,
    private readonly options: PlayTrackerOptions,
    private readonly deps: PlayTrackerDeps,
  ) {
    this.now = deps.now ?? (() => Date.now());
    this.mono = deps.monotonic ?? (() => performance.now());
    this.beacon = deps.beacon ?? ((id, route, body) => sendPlayBeacon(id, route, body, { api: deps.api }));
    this.lastActivity = this.now();
    this.startedAt = this.mono();
  }

  start(): void {
    const { win } = this.deps;
    const doc = win.document;
    const onInput = () => this.interacted();
    const onVisibility = () => {
      if (doc.visibilityState === 'hidden') this.sendFinal();
      else {
        this.finalSent = false;
        this.activity();
      }
    };
    const onFocus = () => this.activity();
    const onPageHide = () => this.sendFinal();
    const onMessage = (e: MessageEvent) => this.onMessage(e);
    for (const type of ['pointerdown', 'keydown', 'touchstart'] as const) {
      doc.addEventListener(type, onInput, { capture: true, passive: true });
      this.cleanups.push(() => doc.removeEventListener(type, onInput, { capture: true }));
    }
    doc.addEventListener('visibilitychange', onVisibility);
    win.addEventListener('focus', onFocus);
    win.addEventListener('pagehide', onPageHide);
    win.addEventListener('message', onMessage);
    this.cleanups.push(
      () => doc.removeEventListener('visibilitychange', onVisibility),
      () => win.removeEventListener('focus', onFocus),
      () => win.removeEventListener('pagehide', onPageHide),
      () => win.removeEventListener('message', onMessage),
    );
    this.timers.push(
      setInterval(() => this.tick(), TICK_MS),
      setInterval(() => this.probe(), PROBE_MS),
      setInterval(() => void this.flushEvents(), EVENT_FLUSH_MS),
    );
    void this.requestStart(false);
  }

  /** Ends the play: the last heartbeat and events leave by beacon, every listener and timer goes. */
  stop(): void {
    if (this.ended) return;
    this.sendFinal();
    this.ended = true;
    for (const t of this.timers) clearInterval(t);
    if (this.heartbeatTimer) clearInterval(this.heartbeatTimer);
    for (const c of this.cleanups) c();
  }

  private hidden(): boolean {
    return this.deps.win.document.visibilityState === 'hidden';
  }

  private sinceStart(): number | null {
    const ms = Math.round(this.mono() - this.startedAt);
    return ms < 0 ? null : Math.min(ms, TIMING_CAP_MS);
  }

  private activity(at = this.now()): void {
    this.lastActivity = Math.max(this.lastActivity, Math.min(at, this.now()));
  }

  private interacted(): void {
    this.activity();
    this.interactions++;
    this.reportStarted();
  }

  private idle(): boolean {
    if (this.now() - this.lastActivity <= IDLE_AFTER_MS) return false;
    return this.gameReportsActivity || !this.deps.win.document.hasFocus();
  }

  /** The per-second step: gamepads, then one more active second unless hidden or idle. */
  tick(): void {
    if (this.ended || this.hidden()) return;
    this.readGamepads();
    if (this.idle()) return;
    this.duration++;
    if (this.duration >= STARTED_AFTER_S) this.reportStarted();
  }

  private readGamepads(): void {
    const nav = this.deps.win.navigator as Navigator & { getGamepads?: () => ArrayLike<Gamepad | null> };
    let pads: ArrayLike<Gamepad | null> = [];
    try {
      pads = nav.getGamepads?.() ?? [];
    } catch {
      return;
    }
    for (let i = 0; i < pads.length; i++) {
      const pad = pads[i];
      if (!pad) continue;
      const before = this.padStamps.get(pad.index);
      if (before !== undefined && before !== pad.timestamp) this.activity();
      this.padStamps.set(pad.index, pad.timestamp);
    }
  }

  private reportStarted(): void {
    if (this.startedReported || this.duration < STARTED_AFTER_S) return;
    this.startedReported = true;
    const o = this.options;
    this.deps.report('Game Play Started', {
      game_id: this.gameId,
      game_name: o.gameName ?? null,
      game_public_id: o.gamePublicId ?? null,
      surface: o.surface,
      is_owner: o.isOwner,
      ...o.analytics,
    });
  }

  private onMessage(event: MessageEvent): void {
    const win = this.deps.frameWindow();
    if (this.ended || !win || event.source !== win) return;
    const data = messageData(event.data);
    if (!data) return;
    switch (data.type) {
      case GameMessage.interaction:
      case GameMessage.interactionBare:
        this.interacted();
        break;
      case GameMessage.gameInput:
        this.knownGameWindow = win;
        if (this.firstInputMs === null) this.firstInputMs = this.sinceStart();
        this.interacted();
        break;
      case GameMessage.ready:
        this.knownGameWindow = win;
        if (this.loadMs === null) this.loadMs = this.sinceStart();
        break;
      case GameMessage.activityResult: {
        this.knownGameWindow = win;
        this.gameReportsActivity = true;
        const at = typeof data.lastInputAt === 'number' ? data.lastInputAt : data.lastActivity;
        if (typeof at === 'number' && Number.isFinite(at)) this.activity(at);
        break;
      }
      case GameMessage.gameplayEvent:
        if (typeof data.event === 'object' && data.event !== null && !Array.isArray(data.event)) this.addEvent(data.event);
        break;
      default:
        break;
    }
  }

  addEvent(event: unknown): void {
    if (jsonBytes(event) > EVENT_MAX_BYTES) return;
    this.buffer.push(event);
    if (this.buffer.length > BUFFER_TRIM_ABOVE) this.buffer = this.buffer.slice(-EVENTS_PER_BATCH);
    if (this.buffer.length >= BUFFER_FLUSH_AT) void this.flushEvents();
  }

  /** Sends the oldest 100 buffered events with the current token; failures are dropped. */
  async flushEvents(): Promise<void> {
    if (!this.token || this.stopped || this.buffer.length === 0) return;
    const batch = this.buffer.slice(0, EVENTS_PER_BATCH);
    this.buffer = this.buffer.slice(batch.length);
    try {
      await this.deps.api.post(playApiPath(this.gameId, 'events'), { play_token: this.token, events: batch });
    } catch {
      // gameplay events are best effort
    }
  }

  private probe(): void {
    const win = this.deps.frameWindow();
    if (this.ended || !win || win !== this.knownGameWindow || this.hidden()) return;
    const target = this.deps.frameOrigin?.() ?? null;
    if (!target) return;
    try {
      win.postMessage({ type: 'activity-status' }, target);
      win.postMessage({ type: 'get-activity-status' }, target);
    } catch {
      // a frame that went away
    }
  }

  private async requestStart(restart: boolean): Promise<void> {
    const previous = this.playId;
    try {
      const answer = await this.deps.api.post<StartAnswer>(playApiPath(this.gameId, 'start'), this.options.entryFields());
      if (this.ended || typeof answer?.play_token !== 'string') return;
      this.token = answer.play_token;
      this.playId = typeof answer.play_id === 'number' ? answer.play_id : null;
      if (restart) {
        this.duration = 0;
        if (this.playId !== previous) this.interactions = 0;
        this.fromRestart = true;
        this.heartbeatOkSinceRestart = false;
      }
      if (!this.heartbeatTimer) this.heartbeatTimer = setInterval(() => void this.heartbeat(), HEARTBEAT_MS);
      void this.flushEvents();
    } catch {
      // the play is not recorded; counting goes on locally
    }
  }

  private heartbeatBody(): Record<string, unknown> {
    return {
      play_token: this.token,
      duration_seconds: this.duration,
      interaction_count: this.interactions,
      ...(this.loadMs !== null ? { load_ms: this.loadMs } : {}),
      ...(this.firstInputMs !== null ? { first_input_ms: this.firstInputMs } : {}),
    };
  }

  async heartbeat(): Promise<void> {
    if (!this.token || this.stopped || this.restarting || this.ended) return;
    const sent = this.token;
    try {
      const answer = await this.deps.api.post<{ play_token?: string }>(playApiPath(this.gameId, 'heartbeat'), this.heartbeatBody());
      if (this.token !== sent) return;
      this.heartbeatOkSinceRestart = true;
      if (typeof answer?.play_token === 'string' && answer.play_token) this.token = answer.play_token;
    } catch (error) {
      if (statusOf(error) !== 400 || this.token !== sent) return;
      if (this.fromRestart && !this.heartbeatOkSinceRestart) {
        // The server refuses even a fresh play: stop sending rather than loop.
        this.token = null;
        this.stopped = true;
        return;
      }
      this.restarting = true;
      this.token = null;
      await this.requestStart(true);
      this.restarting = false;
    }
  }

  /** The heartbeat and every buffered event, by beacon; once until the page is seen again. */
  sendFinal(): void {
    if (this.ended || this.finalSent || !this.token || this.stopped) return;
    this.finalSent = true;
    const token = this.token;
    this.beacon(this.gameId, 'heartbeat', this.heartbeatBody());
    for (const events of splitEventBatches(token, this.buffer)) this.beacon(this.gameId, 'events', { play_token: token, events });
    this.buffer = [];
  }
}
