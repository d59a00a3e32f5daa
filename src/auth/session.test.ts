import { http, HttpResponse } from 'msw';
import { serveFixtureApi } from '../test/fixtureApi';
import { SEED_KEY } from '../../web-tests/fixture-server/fixture.mjs';
import { createApiClient } from '../lib/api/client';
import { createSafeStorage } from '../lib/storage/safeStorage';
import { MemoryStorage } from '../test/memoryStorage';
import { Session, checkUser, INVALID_USER_TEXT } from './session';

vi.setConfig({ testTimeout: 20_000 });

const ORIGIN = 'http://api.test';
const { fixture, server } = serveFixtureApi(ORIGIN);

const quiet = { log() {}, warn() {}, error() {} };

function setup(key: string | null = SEED_KEY) {
  const backing = new MemoryStorage();
  const storage = createSafeStorage(() => backing);
  if (key) storage.set('auth_token', key);
  const api = createApiClient({ baseURL: `${ORIGIN}/api`, apiOrigin: ORIGIN, storage, logger: quiet });
  let now = 1_000_000;
  const events: string[] = [];
  const session = new Session({
    api,
    storage,
    now: () => now,
    logger: quiet,
    hooks: {
      identify: (u) => events.push(`identify:${u.id}`),
      forget: () => events.push('forget'),
      dropUserData: () => events.push('drop'),
      signedOut: () => events.push('signedOut'),
    },
  });
  api.setRefusalHandler(() => void session.refused());
  return { session, storage, api, events, advance: (ms: number) => (now += ms) };
}

const meRequests = () => fixture.requests({ method: 'GET', path: '/api/users/me/' }).length;

describe('session start', () => {
  it.each([
    { name: 'no key', key: null, script: null, user: null, problem: null, keyAfter: null },
    { name: 'good key', key: SEED_KEY, script: null, user: 'ada', problem: null, keyAfter: SEED_KEY },
    { name: 'refused key', key: 'stale', script: null, user: null, problem: null, keyAfter: null },
    { name: 'server error keeps the key', key: SEED_KEY, script: { status: 503 }, user: null, problem: 'serverError', keyAfter: SEED_KEY },
  ])('$name', async ({ key, script, user, problem, keyAfter }) => {
    const { session, storage } = setup(key);
    if (script) fixture.script({ path: '/api/users/me/', ...script });
    expect(session.getState().loading).toBe(key !== null);
    await session.start();
    const state = session.getState();
    expect(state.loading).toBe(false);
    expect(state.user?.username ?? null).toBe(user);
    expect(state.connectionProblem).toBe(problem);
    expect(storage.get('auth_token')).toBe(keyAfter);
  });

  // The desktop's reachability probe at start takes this answer instead of asking again.
  it.each([
    { name: 'no key: no check, nothing to take', key: null, answer: null, reached: null },
    { name: 'a user', key: SEED_KEY, answer: null, reached: true },
    { name: 'a refusal is an answer', key: 'stale', answer: null, reached: true },
    { name: 'a server error is an answer', key: SEED_KEY, answer: 503, reached: true },
    { name: 'a malformed record is an answer', key: SEED_KEY, answer: 'malformed', reached: true },
    { name: 'no answer at all', key: SEED_KEY, answer: 'network', reached: false },
  ] as const)('whether the start reached the server: $name', async ({ key, answer, reached }) => {
    const { session } = setup(key);
    if (typeof answer === 'number') fixture.script({ path: '/api/users/me/', status: answer });
    if (answer === 'malformed') server.use(http.get(`${ORIGIN}/api/users/me/`, () => HttpResponse.json({ id: 0 }), { once: true }));
    if (answer === 'network') server.use(http.get(`${ORIGIN}/api/users/me/`, () => HttpResponse.error(), { once: true }));
    await session.start();
    expect(await session.reachedAtStart()).toBe(reached);
  });

  it('rejects a malformed user record', () => {
    for (const bad of [null, {}, { id: 0, username: 'x' }, { id: '1', username: 'x' }, { id: 3, username: '' }]) {
      expect(() => checkUser(bad)).toThrow(INVALID_USER_TEXT);
    }
    expect(checkUser({ id: 3, username: 'x' }).id).toBe(3);
  });

  it('retryConnection repeats the start after the problem clears', async () => {
    const { session } = setup();
    fixture.script({ path: '/api/users/me/', status: 502 });
    await session.start();
    expect(session.getState().connectionProblem).toBe('serverError');
    await session.retryConnection();
    expect(session.getState()).toMatchObject({ connectionProblem: null, user: { id: 1 } });
  });
});

describe('refused key', () => {
  it('two overlapping 401 answers start one check that ends the session', async () => {
    const { session, storage, events } = setup();
    await session.start();
    fixture.model.keys.delete(SEED_KEY);
    const before = meRequests();
    await Promise.all([session.refused(), session.refused()]);
    expect(meRequests() - before).toBe(1);
    expect(session.getState()).toMatchObject({ user: null, sessionEndedFor: 1 });
    expect(storage.get('auth_token')).toBeNull();
    expect(events).toEqual(['identify:1', 'drop', 'forget']);
  });

  it('a key confirmed less than 60 s ago is not checked again', async () => {
    const { session, advance } = setup();
    await session.start();
    await session.refused();
    const after = meRequests();
    advance(59_000);
    await session.refused();
    expect(meRequests()).toBe(after);
    advance(2_000);
    await session.refused();
    expect(meRequests()).toBe(after + 1);
    expect(session.getState().user?.id).toBe(1);
  });

  it('a 401 from the API client for the current key ends the session', async () => {
    const { session, api } = setup();
    await session.start();
    fixture.model.keys.delete(SEED_KEY);
    await expect(api.get('/games/')).rejects.toBeTruthy();
    await vi.waitFor(() => expect(session.getState().sessionEndedFor).toBe(1));
  });

  it('with no stored key the session ends at once; with no user nothing happens', async () => {
    const { session, storage } = setup();
    await session.start();
    storage.remove('auth_token');
    await session.refused();
    expect(session.getState().sessionEndedFor).toBe(1);
    const fresh = setup(null);
    await fresh.session.refused();
    expect(fresh.session.getState().sessionEndedFor).toBeNull();
  });

  it('a key written by another tab after the end is adopted', async () => {
    const { session, storage } = setup();
    await session.start();
    session.end();
    storage.set('auth_token', fixture.model.issueKey(2));
    session.storageChanged();
    await vi.waitFor(() => expect(session.getState().user?.username).toBe('grace'));
  });
});

describe('sign-in and sign-out', () => {
  it('login stores the key and sets the user; bad credentials leave no key', async () => {
    const { session, storage } = setup(null);
    await expect(session.login('ada', 'wrong')).rejects.toBeTruthy();
    expect(storage.get('auth_token')).toBeNull();
    await session.login('ada@example.test', 'correct horse');
    expect(session.getState().user?.username).toBe('ada');
    expect(storage.get('auth_token')).toMatch(/^[0-9a-f]{40}$/);
  });

  it('logout sends the captured key and forgets it', async () => {
    const { session, storage, events } = setup();
    await session.start();
    await session.logout();
    const sent = fixture.requests({ method: 'POST', path: '/api/auth/logout/' })[0];
    expect(sent.headers.authorization).toBe(`Token ${SEED_KEY}`);
    expect(storage.get('auth_token')).toBeNull();
    expect(session.getState().user).toBeNull();
    expect(events).toContain('signedOut');
    expect(fixture.model.keys.has(SEED_KEY)).toBe(false);
  });

  it('logout never deletes a newer key written by another tab meanwhile', async () => {
    const { session, storage } = setup();
    await session.start();
    fixture.script({ method: 'POST', path: '/api/auth/logout/', delayMs: 100 });
    const done = session.logout();
    storage.set('auth_token', 'newer-key-from-another-tab');
    await done;
    expect(storage.get('auth_token')).toBe('newer-key-from-another-tab');
  });

  it('refreshUser: given record, refusal and server trouble', async () => {
    const { session } = setup();
    await session.start();
    await session.refreshUser({ user: { id: 1, username: 'ada2' } });
    expect(session.getState().user?.username).toBe('ada2');
    fixture.script({ path: '/api/users/me/', status: 500 });
    await session.refreshUser();
    expect(session.getState().connectionProblem).toBe('serverError');
    fixture.model.keys.delete(SEED_KEY);
    await session.refreshUser();
    expect(session.getState().sessionEndedFor).toBe(1);
  });
});
