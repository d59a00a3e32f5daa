// @vitest-environment node
// The loopback fixture API itself: CORS, the control API, scripted and held answers.
import { startFixtureServer, type RunningFixtureServer } from '../../web-tests/fixture-server/server.mjs';
import { SEED_KEY } from '../../web-tests/fixture-server/fixture.mjs';

// Rendering and loopback round trips can be slow on a loaded CI machine.
vi.setConfig({ testTimeout: 20_000 });

let server: RunningFixtureServer;
beforeAll(async () => {
  server = await startFixtureServer({ origins: ['korvel://localhost'] });
});
afterAll(() => server.close());
beforeEach(() => server.fixture.reset());

const auth = { authorization: `Token ${SEED_KEY}` };

describe('fixture API server', () => {
  test('listens on loopback only', () => {
    expect(server.origin).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);
  });

  test.each([
    ['http://127.0.0.1:5173', true],
    ['http://localhost:4000', true],
    ['korvel://localhost', true],
    ['https://evil.test', false],
  ])('CORS preflight from %s allowed: %s', async (origin, allowed) => {
    const res = await fetch(`${server.origin}/api/users/me/`, {
      method: 'OPTIONS',
      headers: { origin, 'access-control-request-method': 'POST', 'access-control-request-headers': 'authorization,x-anon-id' },
    });
    expect(res.status).toBe(204);
    expect(res.headers.get('access-control-allow-origin')).toBe(allowed ? origin : null);
    if (allowed) expect(res.headers.get('access-control-allow-headers')).toBe('authorization,x-anon-id');
  });

  test('answers from the model, with a request id', async () => {
    const res = await fetch(`${server.origin}/api/users/me/`, { headers: auth });
    expect(res.status).toBe(200);
    expect(res.headers.get('x-request-id')).toMatch(/^[0-9a-f-]{36}$/);
    expect(await res.json()).toMatchObject({ id: 1, username: 'ada' });
    expect((await fetch(`${server.origin}/api/users/me/`)).status).toBe(401);
    expect((await fetch(`${server.origin}/api/nope/`)).status).toBe(404);
  });

  test('sign-in issues a key that then works', async () => {
    const login = await fetch(`${server.origin}/api/auth/login/`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ username: 'grace@example.test', password: 'hopper1906' }),
    });
    const { key } = (await login.json()) as { key: string };
    const me = await fetch(`${server.origin}/api/users/me/`, { headers: { authorization: `Token ${key}` } });
    expect(((await me.json()) as { username: string }).username).toBe('grace');
  });

  test('control API scripts statuses and reports the log', async () => {
    const control = (path: string, body?: unknown) =>
      fetch(`${server.origin}/__control/${path}`, { method: body === undefined ? 'GET' : 'POST', body: JSON.stringify(body) });
    await control('script', { path: '/api/games/', status: 429, times: 2 });
    const statuses = [];
    for (let i = 0; i < 3; i++) statuses.push((await fetch(`${server.origin}/api/games/`, { headers: auth })).status);
    expect(statuses).toEqual([429, 429, 200]);
    const log = (await (await control('log')).json()) as Array<{ path: string; status: number }>;
    expect(log.map((r) => r.status)).toEqual([429, 429, 200]);
    await control('reset', {});
    expect(await (await control('log')).json()).toEqual([]);
  });

  test('an HTML 502 carries no request id', async () => {
    server.fixture.script({ path: '/api/*', status: 502 });
    const res = await fetch(`${server.origin}/api/games/`, { headers: auth });
    expect(res.status).toBe(502);
    expect(res.headers.get('content-type')).toBe('text/html');
    expect(res.headers.get('x-request-id')).toBeNull();
    expect(await res.text()).toMatch(/^<html>/);
  });

  test('held answers are released in the order the test chooses', async () => {
    server.fixture.script({ path: '/api/games/:id/', hold: true, times: 2 });
    const order: number[] = [];
    const get = (id: number) =>
      fetch(`${server.origin}/api/games/${id}/`, { headers: auth }).then(async (r) => order.push(((await r.json()) as { id: number }).id));
    const both = Promise.all([get(101), get(102)]);
    await vi.waitFor(() => expect(server.fixture.heldRequests()).toHaveLength(2));
    server.fixture.release([...server.fixture.heldRequests()].reverse());
    await both;
    expect(order).toEqual([102, 101]);
  });

  test('games are paged by cursor and guarded by owner', async () => {
    const page = (await (await fetch(`${server.origin}/api/games/?page_size=1`, { headers: auth })).json()) as {
      next: string;
      count: number;
    };
    expect(page.count).toBe(2);
    expect(page.next).toBe('/api/games/?cursor=1&page_size=1');
    expect((await fetch(`${server.origin}/api/games/201/`, { headers: auth })).status).toBe(403);
    expect((await fetch(`${server.origin}/api/games/abc/`, { headers: auth })).status).toBe(404);
  });
});

describe('fixture files and sync address', () => {
  const files = `/api/games/101/files/`;
  const put = (path: string, body: unknown) =>
    fetch(`${server.origin}${files}?path=${encodeURIComponent(path)}`, {
      method: 'PUT',
      headers: { ...auth, 'content-type': 'application/json' },
      body: JSON.stringify(body),
    });

  test('the sync token comes from the registered stand-in, with a fresh token each time', async () => {
    const none = await fetch(`${server.origin}/api/games/101/sync-token/`, { method: 'POST', headers: auth });
    expect(none.status).toBe(503);
    server.fixture.model.syncUrls.set('101', 'ws://127.0.0.1:4567/sync/1?token=local');
    const answers = [];
    for (let i = 0; i < 2; i++) {
      const res = await fetch(`${server.origin}/api/games/101/sync-token/`, { method: 'POST', headers: auth });
      answers.push(await res.json());
    }
    expect(answers.map((a) => a.ws_url)).toEqual([
      'ws://127.0.0.1:4567/sync/1?token=fixture-1',
      'ws://127.0.0.1:4567/sync/1?token=fixture-2',
    ]);
    expect(answers[0].expires_at).toBeGreaterThan(Date.now() / 1000);
  });

  test('reads a file for the editor and refuses a save based on a stale version', async () => {
    const read = await (await fetch(`${server.origin}${files}?path=src/main.js`, { headers: auth })).json();
    expect(read).toEqual({ lines: ['console.log("mine");', ''], size_bytes: 21, binary: false });
    const first = await put('src/main.js', { content: 'a', encoding: 'utf-8', expected_hash: null });
    const { new_hash: hash } = await first.json();
    const stale = await put('src/main.js', { content: 'b', encoding: 'utf-8', expected_hash: 'old' });
    expect(stale.status).toBe(409);
    expect(await stale.json()).toEqual({ server_hash: hash });
    expect((await put('../x', { content: 'b', encoding: 'utf-8' })).status).toBe(400);
  });
});

describe('fixture play records', () => {
  const OTHER_KEY = 'other-user-key';
  const asUser = { ada: auth, other: { authorization: `Token ${OTHER_KEY}` }, nobody: {} } as const;
  beforeEach(() => server.fixture.model.keys.set(OTHER_KEY, 2));

  // Game 102 is Ada's and not public; 101 is hers and public; 201 belongs to user 2.
  test.each<[string, keyof typeof asUser, number[] | null, number, string | null]>([
    ['/api/games/public/102/', 'ada', null, 200, 'Cave Runner'],
    ['/api/games/public/102/', 'nobody', null, 404, null],
    ['/api/games/public/102/', 'other', null, 404, null],
    ['/api/games/public/102/', 'other', [2], 200, 'Cave Runner'],
    ['/api/games/public/101/', 'nobody', null, 200, 'Moon Miner'],
    ['/api/games/public/slug/moon-miner/', 'nobody', null, 200, 'Moon Miner'],
    ['/api/games/public/slug/cave-runner/', 'ada', null, 404, null],
    ['/api/games/public/999/', 'ada', null, 404, null],
  ])('%s as %s (players %o) answers %i', async (path, who, players, status, name) => {
    if (players) server.fixture.model.game('102').players = players;
    const res = await fetch(`${server.origin}${path}`, { headers: asUser[who] });
    expect(res.status).toBe(status);
    const body = await res.json();
    if (name) expect(body).toMatchObject({ name, user: expect.any(String) });
    else expect(body).toEqual({ error: 'Game not found', may_require_sign_in: false });
  });

  test('a signed-in play session opens for the owner of a game that is not public, and for nobody else', async () => {
    const open = (headers: Record<string, string>) =>
      fetch(`${server.origin}/api/play/session/`, {
        method: 'POST',
        headers: { ...headers, 'content-type': 'application/json' },
        body: JSON.stringify({ game_id: 102, studio: true }),
      });
    expect((await open(asUser.ada)).status).toBe(200);
    expect((await open(asUser.other)).status).toBe(404);
  });
});
