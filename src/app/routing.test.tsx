import { act, render, screen, waitFor } from '@testing-library/react';
import { Suspense } from 'react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { serveFixtureApi } from '../test/fixtureApi';
import { SEED_KEY } from '../../web-tests/fixture-server/fixture.mjs';
import { AuthProvider } from '../auth/AuthProvider';
import { createApiClient } from '../lib/api/client';
import { createSafeStorage } from '../lib/storage/safeStorage';
import { MemoryStorage } from '../test/memoryStorage';
import { AppRoutes } from './AppRoutes';
import { ThemeProvider } from '../components/ThemeProvider';
import { findRouteRecord, matchScore, routeRecords } from './routeRecords';
import { legacyTarget, studioSettingsTarget, studioTabTarget } from './redirects';
import { signedInDecision } from './guards';
import {
  forcedReloadAllowed,
  forceReload,
  importWithRetry,
  isChunkLoadError,
  lazyPage,
  resetChunkReloadStateForTests,
  holdReloadBlocker,
} from '../lib/chunkReload';

vi.setConfig({ testTimeout: 45_000 });

const ORIGIN = 'http://api.test';
const { fixture } = serveFixtureApi(ORIGIN);

let where = '';
function Where() {
  const l = useLocation();
  where = l.pathname + l.search + l.hash;
  return null;
}

function renderAt(path: string, { key = null as string | null, state = undefined as unknown } = {}) {
  const backing = new MemoryStorage();
  const storage = createSafeStorage(() => backing);
  if (key) storage.set('auth_token', key);
  const quiet = { log() {}, warn() {}, error() {} };
  const api = createApiClient({ baseURL: `${ORIGIN}/api`, apiOrigin: ORIGIN, storage, logger: quiet });
  render(
    <ThemeProvider>
      <QueryClientProvider client={new QueryClient()}>
        <AuthProvider api={api} storage={storage}>
          <MemoryRouter
            initialEntries={[
              {
                pathname: path.split(/[?#]/)[0],
                search: path.includes('?') ? `?${path.split('?')[1].split('#')[0]}` : '',
                hash: path.includes('#') ? `#${path.split('#')[1]}` : '',
                state,
              },
            ]}
          >
            <Where />
            <AppRoutes />
          </MemoryRouter>
        </AuthProvider>
      </QueryClientProvider>
    </ThemeProvider>,
  );
}

describe('route table in a router', () => {
  it.each([
    { path: '/', key: null, to: '/login', text: 'Welcome back.' },
    { path: '/', key: SEED_KEY, to: '/home', text: 'HomePage' },
    { path: '/index.html', key: null, to: '/login', text: 'Welcome back.' },
    { path: '/index.html', key: SEED_KEY, to: '/home', text: 'HomePage' },
    { path: '/home', key: null, to: '/login', text: 'Welcome back.' },
    { path: '/ru/home', key: null, to: '/ru/login', text: 'Welcome back.' },
    { path: '/home', key: 'refused-key', to: '/login', text: 'Welcome back.' },
    { path: '/login', key: SEED_KEY, to: '/home', text: 'HomePage' },
    // A signed-in visitor of a sign-in page goes home in the address's language.
    { path: '/ru/login', key: SEED_KEY, to: '/ru/home', text: 'HomePage' },
    { path: '/pt-BR/register', key: SEED_KEY, to: '/pt-BR/home', text: 'HomePage' },
    { path: '/register', key: null, to: '/register', text: 'Welcome to Korvel' },
    { path: '/xx/home', key: null, to: '/xx/home', text: 'Page not found' },
    { path: '/no/such/page', key: null, to: '/no/such/page', text: 'Page not found' },
    { path: '/play/category', key: null, to: '/play/category', text: 'Page not found' },
    { path: '/play/7', key: null, to: '/play/7', text: "This game didn't load" },
    { path: '/share/42', key: null, to: '/play/42', text: "This game didn't load" },
    { path: '/marketplace/tag/rpg?x=1', key: null, to: '/play/tag/rpg?x=1', text: 'MarketplaceTagPage' },
    { path: '/studio/42', key: null, to: '/play/42', text: "This game didn't load" },
    { path: '/studio/101', key: SEED_KEY, to: '/studio/101', text: 'Moon Miner' },
    { path: '/studio/42', key: SEED_KEY, to: '/play/42', text: "This game didn't load" },
    { path: '/studio/101/analytics', key: SEED_KEY, to: '/studio/101?manage=numbers', text: 'Moon Miner' },
    { path: '/my-games/plans?sort=new', key: SEED_KEY, to: '/library?filter=plans&sort=new', text: 'Every game you own or help build.' },
    { path: '/settings/company', key: SEED_KEY, to: '/settings/account', text: 'Account & Security' },
    { path: '/create', key: null, to: '/login', text: 'Welcome back.' },
    { path: '/ja/help', key: null, to: '/ja/help', text: 'Help Guide' },
  ])('$path (key: $key) -> $to', async ({ path, key, to, text }) => {
    renderAt(path, { key });
    await screen.findAllByText(text, undefined, { timeout: 30_000 });
    await waitFor(() => expect(where).toBe(to));
  });

  it('a stored key whose check fails with a server error waits instead of sending to sign-in', async () => {
    fixture.script({ path: '/api/users/me/', status: 503, times: 0 });
    renderAt('/home', { key: SEED_KEY });
    await waitFor(() => expect(fixture.requests({ path: '/api/users/me/' }).length).toBeGreaterThan(0));
    await new Promise((r) => setTimeout(r, 100));
    expect(where).toBe('/home');
    expect(screen.queryByText('Welcome back.')).toBeNull();
  });
});

describe('the language route', () => {
  const links = () =>
    Array.from(document.head.querySelectorAll('link[rel="canonical"], link[rel="alternate"]')).map((l) =>
      [l.getAttribute('rel'), l.getAttribute('hreflang'), l.getAttribute('href')!.replace(window.location.origin, '')]
        .filter(Boolean)
        .join(' '),
    );
  afterEach(() => {
    document.documentElement.lang = 'en';
  });

  it.each([
    {
      path: '/ja/help',
      text: 'Help Guide',
      lang: 'ja',
      links: [
        'canonical /ja/help',
        ...['en /help', 'ru /ru/help', 'zh /zh/help', 'ja /ja/help', 'ko /ko/help', 'pt-BR /pt-BR/help', 'x-default /help'].map(
          (a) => `alternate ${a}`,
        ),
      ],
    },
    // A page that exists in English alone points at its English address, with no alternates.
    { path: '/ru/register', text: 'Welcome to Korvel', lang: 'ru', links: ['canonical /register'] },
    {
      path: '/ru/play/chromebook-games',
      text: 'OccasionPage',
      lang: 'ru',
      links: [
        'canonical /play/chromebook-games',
        ...[
          'en /play/chromebook-games',
          'ja /ja/play/chromebook-games',
          'ko /ko/play/chromebook-games',
          'pt-BR /pt-BR/play/chromebook-games',
          'x-default /play/chromebook-games',
        ].map((a) => `alternate ${a}`),
      ],
    },
    { path: '/xx/help', text: 'Page not found', lang: 'en', links: [] },
  ])('$path: html lang $lang and its head links', async ({ path, text, lang, links: want }) => {
    renderAt(path);
    await screen.findAllByText(text, undefined, { timeout: 30_000 });
    await waitFor(() => expect(links()).toEqual(want));
    expect(document.documentElement.lang).toBe(lang);
  });
});

describe('route records and redirects', () => {
  it('the record with the most static segments wins; language prefixes are ignored', () => {
    const records = routeRecords(false);
    expect(findRouteRecord('/studio/42/settings/steam', records)?.pattern).toBe('/studio/:gameId/settings/:tab?');
    expect(findRouteRecord('/ru/play/charts', records)?.pattern).toBe('/play/charts');
    expect(findRouteRecord('/play/7', records)?.pattern).toBe('/play/:gameId');
    expect(findRouteRecord('/nowhere/deep/path', records)).toBeNull();
    expect(findRouteRecord('/home', routeRecords(true))?.namespaces).toEqual(expect.arrayContaining(['common', 'nav', 'auth', 'shell']));
    expect(matchScore('/studio/:gameId?', '/studio')).toBe(1);
  });

  it.each([
    ['42', 'analytics', '', '', '/studio/42?manage=numbers'],
    ['42', 'insights', '?tab=x&a=1', '', '/studio/42?manage=numbers&a=1#ask'],
    ['42', 'access', '', '#h', '/studio/42?manage=who#h'],
    ['42', undefined, '?tab=general', '', '/studio/42?manage=who'],
    ['42', undefined, '', '#export', '/studio/42?manage=platforms#export'],
    ['42', undefined, '', '', '/studio/42?manage=information'],
  ])('studio settings %s/%s%s%s -> %s', (id, section, search, hash, to) => {
    expect(studioSettingsTarget(id, section, search, hash)).toBe(to);
  });

  it('studio tabs and legacy addresses', () => {
    expect(studioTabTarget('42', 'steam', '?q=1', '#a')).toBe('/studio/42/settings/steam?q=1#a');
    expect(studioTabTarget('42', 'bogus', '', '')).toBe('/studio/42');
    expect(legacyTarget('/dashboard', '', '', { prompt: 'x' })).toBe('/create');
    // Every hand-off key counts, the attachments alone included.
    expect(legacyTarget('/dashboard', '', '', { assetIds: [4] })).toBe('/create');
    expect(legacyTarget('/dashboard', '', '', { styleRefs: ['https://cdn.test/a.webp'] })).toBe('/create');
    expect(legacyTarget('/dashboard', '?a=1', '#h', null)).toBe('/home?a=1#h');
    expect(legacyTarget('/favorites', '?tab=other', '', null)).toBe('/saved?tab=favorites');
  });

  it.each([
    [{ loading: true, user: null, hasStoredKey: true, serverError: false, rootRedirect: false }, 'wait'],
    [{ loading: false, user: { id: 1 }, hasStoredKey: true, serverError: false, rootRedirect: false }, 'render'],
    [{ loading: false, user: null, hasStoredKey: false, serverError: false, rootRedirect: false }, 'login'],
    [{ loading: false, user: null, hasStoredKey: false, serverError: false, rootRedirect: true }, 'root'],
    [{ loading: false, user: null, hasStoredKey: true, serverError: true, rootRedirect: false }, 'wait'],
  ])('signed-in guard %o -> %s', (state, decision) => {
    expect(signedInDecision(state)).toBe(decision);
  });
});

describe('stale page modules', () => {
  beforeEach(() => resetChunkReloadStateForTests());
  const chunkError = () => new TypeError('Failed to fetch dynamically imported module: /assets/LoginPage-x.js');

  it.each([
    [{ name: 'ChunkLoadError', message: '' }, true],
    [new Error('Importing a module script failed.'), true],
    [new Error('lazy: element type failed to resolve'), true],
    [new Error('boom'), false],
    [null, false],
  ])('recognises %o as a chunk error: %s', (error, expected) => {
    expect(isChunkLoadError(error)).toBe(expected);
  });

  it('two failures within 10 s reload once, then the error reaches the page', async () => {
    const backing = new MemoryStorage();
    const storage = createSafeStorage(() => backing);
    let now = 50_000;
    const replaced: string[] = [];
    const deps = { storage, now: () => now, replace: (u: string) => replaced.push(u), href: () => 'https://app.test/login?x=1' };
    let settled = false;
    void importWithRetry(() => Promise.reject(chunkError()), { gapMs: 1, deps }).then(() => (settled = true));
    await vi.waitFor(() => expect(replaced).toEqual([`https://app.test/login?x=1&__cb=${(50_000).toString(36)}`]));
    expect(storage.get('chunkReloadAt')).toBe('50000');
    now += 5_000;
    await expect(importWithRetry(() => Promise.reject(chunkError()), { gapMs: 1, deps })).rejects.toThrow(/dynamically imported module/);
    expect(replaced).toHaveLength(1);
    expect(settled).toBe(false);
    now += 6_000;
    expect(forcedReloadAllowed(deps)).toBe(true);
    const release = holdReloadBlocker();
    expect(forcedReloadAllowed(deps)).toBe(false);
    release();
    forceReload(deps);
  });

  it('retries twice before giving up, and a module without a default export fails', async () => {
    let calls = 0;
    const module = await importWithRetry(async () => (++calls < 3 ? Promise.reject(new Error('net')) : { default: 'ok' }), { gapMs: 1 });
    expect(module.default).toBe('ok');
    expect(calls).toBe(3);
    resetChunkReloadStateForTests();
    const backing = new MemoryStorage();
    const deps = { storage: createSafeStorage(() => backing), now: () => 0, replace: () => {} };
    await expect(importWithRetry(async () => ({}), { gapMs: 1, deps: { ...deps, now: () => 0 } })).rejects.toThrow(/default export/);
  });
});

describe('lazy pages', () => {
  it.each([
    ['preloaded: the page shows in the first commit, never the spinner', true],
    ['not preloaded: the spinner shows until the module arrives', false],
  ])('%s', async (_name, preload) => {
    const Page = lazyPage(async () => ({ default: () => <p>the page</p> }));
    if (preload) await Page.preload();
    const commits: string[] = [];
    const Spinner = () => {
      commits.push('spinner');
      return <p>spinner</p>;
    };
    act(() => {
      render(
        <Suspense fallback={<Spinner />}>
          <Page />
        </Suspense>,
      );
    });
    if (preload) expect(screen.getByText('the page')).toBeDefined();
    else expect(screen.getByText('spinner')).toBeDefined();
    await screen.findByText('the page');
    expect(commits.length > 0).toBe(!preload);
  });
});
