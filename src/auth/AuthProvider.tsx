// Renders the account session for the whole interface and wires it to the API
// client (refused keys) and to other tabs (a key written after the session ended).
import { createContext, useContext, useEffect, useMemo, useRef, useSyncExternalStore, type ReactNode } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { api as defaultApi, type ApiClient } from '../lib/api';
import { localStore, StorageKey, type SafeStorage } from '../lib/storage';
import { storedAttribution } from '../lib/telemetry';
import { claimGuestSession } from './afterSignIn';
import { appSession } from './appSession';
import { authBridgeClient, type AuthBridgeClient } from './bridgeClient';
import { Session, type Problem, type SessionHooks, type User } from './session';

export interface AuthContextValue {
  user: User | null;
  loading: boolean;
  isAuthenticated: boolean;
  connectionProblem: Problem | null;
  serverError: boolean;
  sessionEndedFor: number | null;
  hasStoredKey: boolean;
  session: Session;
  /** The API client this session signs requests with. */
  api: ApiClient;
  login(username: string, password: string): Promise<User>;
  register(
    username: string,
    email: string,
    password1: string,
    password2: string,
    referralCode?: string | null,
  ): Promise<{ key?: string } | undefined>;
  logout(): Promise<void>;
  refreshUser(payload?: { user?: unknown }): Promise<void>;
  retryConnection(): Promise<void>;
  dismissSessionEnded(): Promise<void>;
}

const AuthContext = createContext<AuthContextValue | null>(null);

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within an AuthProvider');
  return value;
}

export interface AuthProviderProps {
  children: ReactNode;
  api?: ApiClient;
  storage?: SafeStorage;
  hooks?: SessionHooks;
  /** A session of its own (tests, the in-app host); the page's one by default. */
  session?: Session;
  /** The auth bridge of a game's own address; the page's registered one by default. */
  bridge?: AuthBridgeClient | null;
}

/**
 * Follows the signed-in user: a new user hands the key to the auth bridge and claims
 * this device's guest play; a sign-out (not a session the server ended, whose key may
 * come back) clears the bridge's key.
 */
function useUserChangeEffects(
  session: Session,
  userId: number | null,
  sessionEnded: boolean,
  api: ApiClient,
  storage: SafeStorage,
  bridge: AuthBridgeClient | null,
) {
  const previous = useRef<number | null>(null);
  useEffect(() => {
    if (session.inAppHost) return;
    const before = previous.current;
    previous.current = userId;
    if (userId !== null && userId !== before) {
      const key = storage.get(StorageKey.authToken);
      if (key) bridge?.setToken(key);
      void claimGuestSession(api, storage, (guestId) => bridge?.forgetGuest(guestId));
    } else if (userId === null && before !== null && !sessionEnded) {
      bridge?.clearToken();
    }
  }, [session, userId, sessionEnded, api, storage, bridge]);
}

export function AuthProvider({
  children,
  api = defaultApi,
  storage = localStore,
  hooks,
  session: given,
  bridge = authBridgeClient(),
}: AuthProviderProps) {
  const shared = api === defaultApi && storage === localStore;
  const queryClient = useQueryClient();
  const hooksRef = useRef(hooks);
  hooksRef.current = hooks;
  const session = useMemo(() => {
    const s = given ?? (shared ? appSession() : new Session({ api, storage }));
    s.setHooks({
      identify: (u) => hooksRef.current?.identify?.(u),
      forget: () => hooksRef.current?.forget?.(),
      signedOut: () => hooksRef.current?.signedOut?.(),
      dropUserData: () => {
        queryClient.removeQueries({ predicate: (q) => String(q.queryKey[0] ?? '').startsWith('organization') });
        hooksRef.current?.dropUserData?.();
      },
    });
    return s;
  }, [api, storage, queryClient, shared, given]);
  const state = useSyncExternalStore(session.subscribe, session.getState, session.getState);
  useUserChangeEffects(session, state.user?.id ?? null, state.sessionEndedFor !== null, api, storage, bridge);

  useEffect(() => {
    api.setRefusalHandler(() => void session.refused());
    void session.start();
    const onStorage = (e: StorageEvent) => {
      if (e.key === StorageKey.authToken || e.key === null) session.storageChanged();
    };
    window.addEventListener('storage', onStorage);
    return () => {
      api.setRefusalHandler(null);
      window.removeEventListener('storage', onStorage);
    };
  }, [api, session]);

  const value = useMemo<AuthContextValue>(
    () => ({
      ...state,
      isAuthenticated: state.user !== null,
      serverError: state.connectionProblem !== null,
      hasStoredKey: storage.get(StorageKey.authToken) !== null,
      session,
      api,
      login: (u, p) => session.login(u, p),
      register: (username, email, password1, password2, referralCode) =>
        session.register({ username, email, password1, password2, referral_code: referralCode ?? null, attribution: storedAttribution() }),
      logout: () => session.logout(),
      refreshUser: (payload) => session.refreshUser(payload),
      retryConnection: () => session.retryConnection(),
      dismissSessionEnded: () => session.dismissSessionEnded(),
    }),
    [state, session, storage, api],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}
