// The account session as a small state machine outside React: it turns the stored
// sign-in key into a user, notices when the server stops accepting the key, and
// offers sign-in, registration, refresh and sign-out. AuthProvider renders its state.
// Module paths, not the api barrel: the barrel also holds the error toast (and its
// toaster library), which the start-up must not load.
import { apiPath } from '../lib/api/apiPath';
import type { ApiClient } from '../lib/api/client';
import { classifyConnection, type ConnectionProblem } from '../lib/api/errors';
import type { SafeStorage } from '../lib/storage';
import { StorageKey } from '../lib/storage';

export interface User {
  id: number;
  username: string;
  email?: string;
  has_seen_welcome?: boolean;
  date_joined?: string;
  is_staff?: boolean;
  organization?: { id: number; name: string; role: string; slug?: string } | null;
  [field: string]: unknown;
}

export type Problem = Exclude<ConnectionProblem, 'signedOut'>;

export interface SessionState {
  user: User | null;
  loading: boolean;
  connectionProblem: Problem | null;
  sessionEndedFor: number | null;
}

export interface SessionHooks {
  /** Signed-in user known (telemetry, error reporting). */
  identify?(user: User): void;
  /** Signed-out or ended: forget the user in error reporting. */
  forget?(): void;
  /** Drop user-scoped cached data (queries beginning with "organization", timeline prefetch). */
  dropUserData?(): void;
  /** After sign-out: the "Logout" event and a reset of the analytics identity. */
  signedOut?(): void;
}

export interface SessionDeps {
  api: ApiClient;
  storage: SafeStorage;
  now?: () => number;
  hooks?: SessionHooks;
  logger?: Pick<Console, 'error' | 'warn'>;
  /** In the mobile application's game host: the application hands the session over. */
  host?: { waitFor(timeoutMs?: number): Promise<boolean> };
}

export const INVALID_USER_TEXT = 'Invalid authenticated user response';
const CONFIRM_WINDOW_MS = 60000;

export function checkUser(data: unknown): User {
  const record = data as Partial<User> | null;
  if (!record || typeof record !== 'object' || typeof record.id !== 'number' || !(record.id > 0)) {
    throw new Error(INVALID_USER_TEXT);
  }
  if (typeof record.username !== 'string' || record.username === '') throw new Error(INVALID_USER_TEXT);
  return record as User;
}

function classify(error: unknown): ConnectionProblem {
  return classifyConnection(error) ?? 'unreachable';
}

function isNoAnswer(error: unknown): boolean {
  const kind = classifyConnection(error);
  return kind === 'unreachable' || kind === 'offline';
}

export class Session {
  private state: SessionState;
  private readonly listeners = new Set<() => void>();
  private readonly now: () => number;
  private checking = false;
  private confirmed: { key: string; at: number } | null = null;
  private adopting: string | null = null;

  /** Hooks that need the providers (query cache) arrive after construction. */
  setHooks(hooks: SessionHooks | undefined): void {
    this.deps.hooks = hooks;
  }

  constructor(private readonly deps: SessionDeps) {
    this.now = deps.now ?? Date.now;
    this.state = { user: null, loading: this.inAppHost || this.key() !== null, connectionProblem: null, sessionEndedFor: null };
  }

  /** The host application owns the key: nothing here stores, checks or removes one. */
  get inAppHost(): boolean {
    return this.deps.host !== undefined;
  }

  getState = (): SessionState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<SessionState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of Array.from(this.listeners)) listener();
  }

  private key(): string | null {
    return this.deps.storage.get(StorageKey.authToken);
  }

  private async fetchUser(): Promise<User> {
    return checkUser(await this.deps.api.get(apiPath`/users/me/`));
  }

  private signedIn(user: User): void {
    this.set({ user, connectionProblem: null, sessionEndedFor: null, loading: false });
    this.deps.hooks?.identify?.(user);
  }

  private started: Promise<void> | null = null;
  private startReached: Promise<boolean> | null = null;

  /** Turns a stored key into the user once per page; keeps the key on server or network trouble. */
  start(): Promise<void> {
    this.started ??= this.runStart();
    return this.started;
  }

  /**
   * Whether the start's user check reached the server (any answer counts, a refusal
   * too), so that a reachability probe at start need not ask again; null when the
   * start sent no check.
   */
  reachedAtStart(): Promise<boolean> | null {
    return this.startReached;
  }

  private async runStart(): Promise<void> {
    if (this.deps.host) return this.runHostStart(this.deps.host);
    if (this.key() === null) {
      this.set({ loading: false });
      return;
    }
    this.set({ loading: true });
    const check = this.deps.api.get(apiPath`/users/me/`);
    this.startReached = check.then(
      () => true,
      (error: unknown) => !isNoAnswer(error),
    );
    try {
      this.signedIn(checkUser(await check));
    } catch (error) {
      if (classify(error) === 'signedOut') {
        this.deps.storage.remove(StorageKey.authToken);
        this.set({ user: null, loading: false });
      } else {
        this.set({ connectionProblem: classify(error) as Problem, loading: false });
      }
    }
  }

  private async runHostStart(host: NonNullable<SessionDeps['host']>): Promise<void> {
    this.set({ loading: true });
    if (!(await host.waitFor())) {
      this.set({ loading: false });
      return;
    }
    try {
      this.signedIn(await this.fetchUser());
    } catch (error) {
      const kind = classify(error);
      this.set(kind === 'signedOut' ? { user: null, loading: false } : { connectionProblem: kind, loading: false });
    }
  }

  /** The API client saw a 401 for a request sent with the current key. */
  async refused(): Promise<void> {
    if (this.inAppHost) return;
    const user = this.state.user;
    if (!user) return;
    const key = this.key();
    if (key === null) {
      this.end();
      return;
    }
    if (this.checking) return;
    if (this.confirmed && this.confirmed.key === key && this.now() - this.confirmed.at < CONFIRM_WINDOW_MS) return;
    this.checking = true;
    try {
      await this.fetchUser();
      this.confirmed = { key, at: this.now() };
    } catch (error) {
      if (classify(error) === 'signedOut' && this.state.user === user && this.key() === key) this.end();
    } finally {
      this.checking = false;
    }
  }

  /** The server no longer accepts the key: forget it, keep who it was for re-adoption. */
  end(): void {
    const id = this.state.user?.id ?? null;
    this.deps.storage.remove(StorageKey.authToken);
    this.confirmed = null;
    this.set({ user: null, connectionProblem: null, sessionEndedFor: id, loading: false });
    this.deps.hooks?.dropUserData?.();
    this.deps.hooks?.forget?.();
  }

  /** Another tab wrote a key while this session had ended: pick it up. */
  async adoptStoredKey(): Promise<void> {
    const key = this.key();
    if (key === null || this.state.user || this.adopting === key) return;
    this.adopting = key;
    try {
      const user = await this.fetchUser();
      if (this.state.user || this.key() !== key) return;
      this.signedIn(user);
    } catch {
      // the other tab's key is not usable here; stay signed out
    } finally {
      if (this.adopting === key) this.adopting = null;
    }
  }

  /** A storage event for the sign-in key. */
  storageChanged(): void {
    if (this.state.sessionEndedFor !== null && this.key() !== null) void this.adoptStoredKey();
  }

  dismissSessionEnded(): Promise<void> {
    this.set({ sessionEndedFor: null });
    return this.adoptStoredKey();
  }

  async login(username: string, password: string): Promise<User> {
    const answer = await this.deps.api.post<{ key?: string }>(apiPath`/auth/login/`, { username, password });
    if (!answer || typeof answer.key !== 'string' || answer.key === '') throw new Error('Invalid credentials');
    this.deps.storage.set(StorageKey.authToken, answer.key);
    const user = await this.fetchUser();
    this.signedIn(user);
    return user;
  }

  register(body: {
    username: string;
    email: string;
    password1: string;
    password2: string;
    referral_code?: string | null;
    attribution?: unknown;
  }): Promise<{ key?: string } | undefined> {
    return this.deps.api.post(apiPath`/auth/registration/`, body);
  }

  /** Stores a key handed to the page (OAuth, e-mail verification) and loads its user. */
  async signInWithKey(key: string): Promise<User> {
    this.deps.storage.set(StorageKey.authToken, key);
    const user = await this.fetchUser();
    this.signedIn(user);
    return user;
  }

  async logout(): Promise<void> {
    const captured = this.key();
    this.set({ user: null, connectionProblem: null, sessionEndedFor: null, loading: false });
    this.deps.storage.remove(StorageKey.authToken);
    this.confirmed = null;
    this.deps.hooks?.dropUserData?.();
    this.deps.hooks?.signedOut?.();
    this.deps.hooks?.forget?.();
    try {
      await this.deps.api.post(
        apiPath`/auth/logout/`,
        {},
        {
          timeout: 5000,
          headers: captured ? { Authorization: `Token ${captured}` } : {},
        },
      );
    } catch (error) {
      (this.deps.logger ?? console).error('Logout error:', error);
    }
    // Another tab may have signed in meanwhile; only our own key goes.
    const stored = this.key();
    if (stored !== null && stored === captured) this.deps.storage.remove(StorageKey.authToken);
  }

  async refreshUser(payload?: { user?: unknown }): Promise<void> {
    const given = payload?.user as Partial<User> | undefined;
    try {
      const user = given && typeof given.id === 'number' ? checkUser(given) : await this.fetchUser();
      this.signedIn(user);
    } catch (error) {
      const kind = classify(error);
      if (kind === 'signedOut' && this.inAppHost) {
        this.set({ user: null });
      } else if (kind === 'signedOut') {
        if (this.state.user) this.end();
        else this.deps.storage.remove(StorageKey.authToken);
      } else {
        this.set({ connectionProblem: kind });
      }
    }
  }

  retryConnection(): Promise<void> {
    this.set({ connectionProblem: null, loading: true });
    this.started = this.runStart();
    return this.started;
  }
}
