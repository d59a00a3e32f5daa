import { render, screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter } from 'react-router-dom';
import { serveFixtureApi } from '../test/fixtureApi';
import { SEED_KEY } from '../../web-tests/fixture-server/fixture.mjs';
import { AuthProvider } from '../auth/AuthProvider';
import { createHostSession } from '../auth/hostSession';
import { Session } from '../auth/session';
import { createApiClient } from '../lib/api/client';
import { readInAppHostFlag } from '../lib/inApp/inAppHost';
import { createSafeStorage } from '../lib/storage/safeStorage';
import { MemoryStorage } from '../test/memoryStorage';
import { clearHostWorkers } from './boot';
import { InAppHostRoutes } from './InAppHostApp';

vi.setConfig({ testTimeout: 20_000 });

const ORIGIN = 'http://api.test';
const { fixture } = serveFixtureApi(ORIGIN);

const APP_UA = 'Mozilla/5.0 (iPhone) KorvelApp/3.1';

describe('in-app-host flag', () => {
  it.each([
    { name: 'the host global says yes', global: true, ua: 'Mozilla/5.0', path: '/home', want: true },
    { name: 'the host global says no', global: false, ua: APP_UA, path: '/app-host/5', want: false },
    { name: 'a global that is not a boolean is ignored', global: 'yes', ua: APP_UA, path: '/app-host/5', want: true },
    { name: 'the application on its game host', global: undefined, ua: APP_UA, path: '/app-host/5', want: true },
    { name: 'with a language prefix', global: undefined, ua: APP_UA, path: '/pt-BR/app-host/abc/', want: true },
    { name: 'the application elsewhere', global: undefined, ua: APP_UA, path: '/home', want: false },
    { name: 'a browser on the host path', global: undefined, ua: 'Mozilla/5.0', path: '/app-host/5', want: false },
    { name: 'the marker inside another word', global: undefined, ua: 'Mozilla/5.0 NotKorvelApp/3', path: '/app-host/5', want: false },
  ])('$name', ({ global, ua, path, want }) => {
    const win = { __KORVEL_IN_APP_HOST: global, navigator: { userAgent: ua }, location: { pathname: path } };
    expect(readInAppHostFlag(win as unknown as Window)).toBe(want);
  });
});

function hostSetup(storedKey: string | null = null) {
  const backing = new MemoryStorage();
  const storage = createSafeStorage(() => backing);
  if (storedKey) storage.set('auth_token', storedKey);
  const quiet = { log() {}, warn() {}, error() {} };
  const api = createApiClient({ baseURL: `${ORIGIN}/api`, apiOrigin: ORIGIN, storage, logger: quiet });
  const host = createHostSession(api);
  const session = new Session({ api, storage, host, logger: quiet });
  api.setRefusalHandler(() => void session.refused());
  return { api, host, session, storage };
}

describe('session in the in-app host', () => {
  it('loads until the application hands a session over, then signs in with its authorization', async () => {
    const { host, session } = hostSetup();
    expect(session.getState().loading).toBe(true);
    const started = session.start();
    host.handOver({ scheme: 'Token', token: SEED_KEY });
    await started;
    expect(session.getState()).toMatchObject({ loading: false, user: { id: 1 } });
    expect(fixture.requests({ path: '/api/users/me/' })[0].headers.authorization).toBe(`Token ${SEED_KEY}`);
  });

  it('without a hand-over in time it stops loading, signed out, without asking the server', async () => {
    vi.useFakeTimers();
    try {
      const { session } = hostSetup(SEED_KEY);
      const started = session.start();
      await vi.advanceTimersByTimeAsync(3999);
      expect(session.getState().loading).toBe(true);
      await vi.advanceTimersByTimeAsync(1);
      await started;
      expect(session.getState()).toMatchObject({ loading: false, user: null });
      expect(fixture.requests()).toHaveLength(0);
    } finally {
      vi.useRealTimers();
    }
  });

  it('a refused authorization signs out but never touches the stored key or ends a session', async () => {
    const { host, session, storage, api } = hostSetup('page-key');
    host.handOver({ scheme: 'Token', token: 'unknown-host-token' });
    await session.start();
    expect(session.getState()).toMatchObject({ loading: false, user: null, sessionEndedFor: null });
    expect(storage.get('auth_token')).toBe('page-key');
    await expect(api.get('/users/me/')).rejects.toBeTruthy();
    await session.refused();
    await session.refreshUser();
    expect(storage.get('auth_token')).toBe('page-key');
    expect(session.getState().sessionEndedFor).toBeNull();
  });
});

describe('in-app host routes', () => {
  it.each([
    { path: '/app-host/7', text: 'AppHostPage' },
    { path: '/ru/app-host/7', text: 'AppHostPage' },
    { path: '/home', text: 'Page not found' },
    { path: '/xx/app-host/7', text: 'Page not found' },
  ])('$path renders $text', async ({ path, text }) => {
    const { api, host, session, storage } = hostSetup();
    storage.set('korvel_play_guest_device', 'guest-9');
    host.handOver({ scheme: 'Token', token: SEED_KEY });
    render(
      <QueryClientProvider client={new QueryClient()}>
        <AuthProvider api={api} storage={storage} session={session}>
          <MemoryRouter initialEntries={[path]}>
            <InAppHostRoutes />
          </MemoryRouter>
        </AuthProvider>
      </QueryClientProvider>,
    );
    expect(await screen.findByRole('heading', { name: text })).toBeTruthy();
    // The application owns the account here: the page claims no guest play of its own.
    await vi.waitFor(() => expect(session.getState().user?.id).toBe(1));
    expect(fixture.requests({ path: '/api/play/guest-session/claim/' })).toHaveLength(0);
    expect(storage.get('korvel_play_guest_device')).toBe('guest-9');
  });
});

describe('clearing old workers in the game host', () => {
  it('unregisters only the site worker and deletes only precache caches', async () => {
    const unregistered: string[] = [];
    const reg = (script: string) => ({ active: { scriptURL: script }, unregister: async () => unregistered.push(script) });
    const nav = {
      serviceWorker: { getRegistrations: async () => [reg('/sw.js'), reg('https://other.test/push-sw.js'), reg('/sw.js?v=2')] },
    };
    const deleted: string[] = [];
    const caches = {
      keys: async () => ['workbox-precache-v2-https://x/', 'images', 'workbox-runtime'],
      delete: async (name: string) => (deleted.push(name), true),
    };
    await clearHostWorkers(nav as unknown as Navigator, caches as unknown as CacheStorage);
    expect(unregistered).toEqual(['/sw.js', '/sw.js?v=2']);
    expect(deleted).toEqual(['workbox-precache-v2-https://x/']);
    await expect(clearHostWorkers({} as Navigator, undefined)).resolves.toBeUndefined();
  });
});
