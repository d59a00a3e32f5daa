// The page's side of one game frame: it opens the play session (signed in or guest),
// answers the game's requests and sends the bootstrap. Plain code driven by the frame
// component, so its timing is testable with fake timers and no render is involved.
import { apiPath, type ApiClient } from '../../lib/api';
import { localStore, StorageKey, type SafeStorage } from '../../lib/storage';
import { buildBootstrap, type BootstrapPayload, type GuestSession, type HostAdSettings, type SignedInSession } from './bootstrap';
import { acceptFrameMessage, GameMessage, messageData, postToGame, type FrameLike, type MessageLike } from './messages';

export const SESSION_THROTTLE_MS = 30_000;

export interface AdAnswer {
  shown: boolean;
  reason?: string;
}

export interface FrameHostProps extends HostAdSettings {
  gameId: number | null;
  playGameId: string | null;
  isAuthenticated: boolean;
  authLoading: boolean;
  studio: boolean;
  locale: string;
  localeChosen: boolean;
  build: string | null;
  release: number | null;
  showAd?: (format: string, context: unknown) => Promise<AdAnswer> | AdAnswer;
  onAdResult?: (result: Record<string, unknown>) => void;
  /** Opens the host's sign-in dialog; absent when the host has none (the answer is false). */
  onSignInRequest?: () => void;
  /** Answer sign-in requests false at once (the app host). */
  refuseSignIn?: boolean;
}

export interface FrameHostDeps {
  api: Pick<ApiClient, 'post'>;
  frame: () => FrameLike | null;
  pageHref?: () => string;
  storage?: SafeStorage;
  now?: () => number;
  randomId?: () => string;
  /** The sign-in state as rendered now (ahead of the props the host was last given). */
  signedInNow?: () => boolean;
}

type SessionKind = 'signedIn' | 'guest';

/** The guest device id of this browser, made on first need. */
export function guestDeviceId(storage: SafeStorage = localStore, randomId: () => string = makeDeviceId): string {
  const held = storage.get(StorageKey.playGuestDevice);
  if (held) return held;
  const id = randomId();
  storage.set(StorageKey.playGuestDevice, id, { keepStored: true });
  return storage.get(StorageKey.playGuestDevice) ?? id;
}

export function makeDeviceId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  let tail = '';
  for (let i = 0; i < 12; i++) tail += Math.floor(Math.random() * 36).toString(36);
  return `${Date.now().toString(36)}-${tail}`;
}

export class FrameHost {
  private props: FrameHostProps;
  private signedIn: SignedInSession | null = null;
  private guest: GuestSession | null = null;
  private pending = false;
  /** Increases with every opening; an answer for an older one is dropped. */
  private generation = 0;
  private lastRefreshAt: number | null = null;
  private signInPending = false;
  private lastLocale: string | null = null;
  private disposed = false;
  private readonly pageHref: () => string;
  private readonly storage: SafeStorage;
  private readonly now: () => number;

  constructor(
    private readonly deps: FrameHostDeps,
    props: FrameHostProps,
  ) {
    this.props = props;
    this.pageHref = deps.pageHref ?? (() => window.location.href);
    this.storage = deps.storage ?? localStore;
    this.now = deps.now ?? (() => Date.now());
    this.lastLocale = props.locale;
  }

  /** Starts (or restarts after dispose) the host: the session for the current props is opened. */
  start(): void {
    this.disposed = false;
    this.openSession();
  }

  /** The current signed-in session, if any. */
  get session(): SignedInSession | null {
    return this.signedIn;
  }

  /** New props from the page; a change of game, sign-in state or studio flag opens a session again. */
  update(next: FrameHostProps): void {
    const prev = this.props;
    this.props = next;
    const reopen =
      prev.gameId !== next.gameId ||
      prev.isAuthenticated !== next.isAuthenticated ||
      prev.authLoading !== next.authLoading ||
      prev.studio !== next.studio;
    if (this.signInPending && next.isAuthenticated && !prev.isAuthenticated) {
      this.signInPending = false;
      this.answerSignIn(true);
    }
    if (reopen) this.openSession();
    if (next.locale !== this.lastLocale || next.localeChosen !== prev.localeChosen) this.sendLocale();
  }

  dispose(): void {
    this.disposed = true;
    this.generation++;
  }

  /** Whether a sign-in asked for by the game is waiting on the page's dialog. */
  get signInOpen(): boolean {
    return this.signInPending;
  }

  private openSession(): void {
    const { gameId, isAuthenticated, authLoading } = this.props;
    const generation = ++this.generation;
    if (gameId === null) {
      this.signedIn = null;
      this.guest = null;
      this.pending = false;
      return;
    }
    if (!isAuthenticated) {
      this.signedIn = null;
      this.guest = null;
      this.pending = true;
      if (authLoading) return;
      void this.requestSession('guest', generation);
      return;
    }
    this.guest = null;
    this.pending = true;
    void this.requestSession('signedIn', generation);
  }

  /** Asks the API for a session of a kind; true when one was opened. */
  private async requestSession(kind: SessionKind, generation: number): Promise<boolean> {
    const { gameId, studio } = this.props;
    if (gameId === null) return false;
    let opened = false;
    try {
      if (kind === 'signedIn') {
        const answer = await this.deps.api.post<SignedInSession>(apiPath`/play/session/`, {
          game_id: gameId,
          ...(studio ? { studio: true } : {}),
        });
        if (generation !== this.generation || this.disposed) return false;
        this.signedIn = answer && typeof answer === 'object' ? answer : null;
        opened = this.signedIn !== null;
      } else {
        const answer = await this.deps.api.post<GuestSession>(apiPath`/play/guest-session/`, {
          game_id: gameId,
          device_id: guestDeviceId(this.storage, this.deps.randomId),
        });
        if (generation !== this.generation || this.disposed) return false;
        const usable = answer && typeof answer === 'object' && typeof answer.token === 'string' && answer.token !== '';
        this.guest = usable ? answer : null;
        opened = usable;
      }
    } catch {
      if (generation !== this.generation || this.disposed) return false;
      if (kind === 'signedIn') this.signedIn = null;
      else this.guest = null;
    }
    this.pending = false;
    this.sendBootstrap();
    return opened;
  }

  /** The bootstrap as it would be sent now (null while a session is pending). */
  bootstrap(): BootstrapPayload | null {
    const p = this.props;
    return buildBootstrap(
      {
        signedIn: this.signedIn,
        guest: this.guest,
        pending: this.pending,
        gameId: p.gameId,
        playGameId: p.playGameId,
        studio: p.studio,
        vanityAddress: p.vanityAddress,
        adsEnabled: p.adsEnabled,
        adFormats: p.adFormats,
        adMinIntervalMs: p.adMinIntervalMs,
        locale: p.locale,
        localeChosen: p.localeChosen,
        build: p.build,
        release: p.release,
      },
      new URL(this.pageHref()).origin,
    );
  }

  sendBootstrap(): void {
    if (this.disposed) return;
    const payload = this.bootstrap();
    if (payload) this.post({ type: 'korvel-bootstrap', payload });
  }

  answerSignIn(signedIn: boolean): void {
    this.post({ type: 'korvel-signed-in', signedIn });
  }

  /**
   * The page's sign-in dialog closed; without a sign-in the game hears "false" on the
   * next tick. A dialog that closes because the user signed in is answered by `update`.
   */
  signInDialogClosed(): void {
    if (!this.signInPending) return;
    setTimeout(() => {
      if (!this.signInPending) return;
      if (this.deps.signedInNow?.() ?? this.props.isAuthenticated) return;
      this.signInPending = false;
      this.answerSignIn(false);
    }, 0);
  }

  sendAdPolicy(): void {
    const { adsEnabled, adFormats, adMinIntervalMs } = this.props;
    const s = this.signedIn;
    const payload: Record<string, unknown> = {
      enabled: adsEnabled ?? s?.ads_enabled ?? false,
      formats: adFormats ?? s?.ad_formats ?? [],
    };
    const interval = adMinIntervalMs ?? s?.ad_min_interval_ms;
    if (typeof interval === 'number') payload.minIntervalMs = interval;
    this.post({ type: 'korvel-ad-policy', payload });
  }

  sendLocale(): void {
    const { locale, localeChosen } = this.props;
    this.lastLocale = locale;
    this.post({ type: 'korvel-locale', payload: { locale, localeChosen } });
  }

  post(message: { type: string; [key: string]: unknown }): boolean {
    return postToGame(this.deps.frame(), message, this.pageHref());
  }

  /** Handles one window message; messages that fail the acceptance rule are dropped silently. */
  handleMessage(event: MessageLike): void {
    if (this.disposed || !acceptFrameMessage(event, this.deps.frame(), this.pageHref())) return;
    const data = messageData(event.data)!;
    switch (data.type) {
      case GameMessage.bootstrapRequest:
        this.sendBootstrap();
        break;
      case GameMessage.bootstrapRefresh:
        void this.refresh();
        break;
      case GameMessage.signInRequest:
        void this.onSignInRequest();
        break;
      case GameMessage.adRequest:
        void this.onAdRequest(data);
        break;
      case GameMessage.adResult:
        this.props.onAdResult?.(data);
        break;
      default:
        break;
    }
  }

  /**
   * Opens a new session of the current kind unless one was opened in the last 30 s
   * (measured from the attempt). A request that was made sends its own bootstrap.
   */
  private async openThrottled(): Promise<{ attempted: boolean; opened: boolean }> {
    const { gameId, isAuthenticated, authLoading } = this.props;
    if (gameId === null || (!isAuthenticated && authLoading)) return { attempted: false, opened: false };
    const at = this.now();
    if (this.lastRefreshAt !== null && at - this.lastRefreshAt < SESSION_THROTTLE_MS) return { attempted: false, opened: false };
    this.lastRefreshAt = at;
    const generation = ++this.generation;
    this.pending = true;
    const opened = await this.requestSession(isAuthenticated ? 'signedIn' : 'guest', generation);
    return { attempted: true, opened };
  }

  private async refresh(): Promise<void> {
    const { attempted } = await this.openThrottled();
    if (!attempted) this.sendBootstrap();
  }

  private async onSignInRequest(): Promise<void> {
    const p = this.props;
    if (p.isAuthenticated) {
      const { attempted, opened } = await this.openThrottled();
      if (!attempted) this.sendBootstrap();
      this.answerSignIn(opened || this.signedIn !== null);
      return;
    }
    if (p.refuseSignIn || !p.onSignInRequest) {
      this.answerSignIn(false);
      return;
    }
    // A game that asks again while the dialog is open is not answered twice.
    if (this.signInPending) return;
    this.signInPending = true;
    p.onSignInRequest();
  }

  private async onAdRequest(data: Record<string, unknown>): Promise<void> {
    const requestId = data.requestId ?? data.request_id;
    if (requestId === undefined || requestId === null || requestId === '') return;
    const format = typeof data.format === 'string' && data.format ? data.format : 'interstitial';
    let shown = false;
    let reason = 'declined';
    const showAd = this.props.showAd;
    if (!showAd) {
      reason = 'not_configured';
    } else {
      try {
        const answer = await showAd(format, data.context);
        shown = answer?.shown === true;
        reason = typeof answer?.reason === 'string' && answer.reason ? answer.reason : shown ? 'ok' : 'declined';
      } catch {
        shown = false;
        reason = 'declined';
      }
    }
    this.post({ type: 'korvel-ad-show', requestId, shown, reason });
  }
}
