import { setupServer } from 'msw/node';
import { http, HttpResponse } from 'msw';
import { fixtureHandlers } from '../../../web-tests/fixture-server/msw.mjs';
import { SEED_KEY } from '../../../web-tests/fixture-server/fixture.mjs';
import { createSafeStorage } from '../storage/safeStorage';
import { MemoryStorage } from '../../test/memoryStorage';
import { createApiClient, type Logger } from './client';
import { apiErrorText, isNotFound } from './errors';
import { withBusyRetry } from './busyRetry';
import { apiPath, seg } from './apiPath';
import { setApiReporter, type ApiReport } from './reporting';

// Rendering and loopback round trips can be slow on a loaded CI machine.
vi.setConfig({ testTimeout: 20_000 });

const ORIGIN = 'http://api.test';
const { fixture, handlers } = fixtureHandlers(ORIGIN);
const cdnHeaders: Array<Record<string, string>> = [];
const server = setupServer(
  ...handlers,
  http.all('http://cdn.test/*', ({ request }) => {
    const seen: Record<string, string> = {};
    request.headers.forEach((v, k) => (seen[k] = v));
    cdnHeaders.push(seen);
    return HttpResponse.json({ ok: true });
  }),
);

beforeAll(() => server.listen({ onUnhandledRequest: 'error' }));
afterAll(() => server.close());

const AID = '0f8fad5b-d9cb-469f-a165-70867728950e';
const GOOD_COOKIES = [
  '_fbp=fb.1.1700000000000.123456789',
  '_fbc=fb.1.1700000000000.IwAR_abc-DEF',
  '_ttp=abcDEF123_.-x',
  '_rdt_uuid=1700000000000.4f5e6d7c',
].join('; ');

interface Setup {
  key?: string;
  cookies?: string;
  pixelOff?: unknown;
  aid?: string;
  traceTargets?: string[];
}

function makeClient(setup: Setup = {}) {
  const backing = new MemoryStorage();
  if (setup.key) backing.setItem('auth_token', setup.key);
  backing.setItem('drevik_anon_id', 'anon-1');
  backing.setItem('mp_device_id', 'mp-1');
  backing.setItem('korvel_aid', setup.aid ?? AID);
  const storage = createSafeStorage(() => backing);
  const lines: Array<[keyof Logger, unknown[]]> = [];
  const logger: Logger = {
    log: (...a) => lines.push(['log', a]),
    warn: (...a) => lines.push(['warn', a]),
    error: (...a) => lines.push(['error', a]),
  };
  const client = createApiClient({
    baseURL: `${ORIGIN}/api`,
    apiOrigin: ORIGIN,
    storage,
    logger,
    cookies: () => setup.cookies ?? GOOD_COOKIES,
    pixelOff: () => setup.pixelOff,
    traceTargets: setup.traceTargets,
  });
  return { client, storage, lines };
}

const IDENTITY = ['x-anon-id', 'x-mp-device-id', 'x-korvel-anonymous-id'];
const PIXEL = ['x-meta-fbp', 'x-meta-fbc', 'x-tiktok-ttp', 'x-reddit-uuid'];

beforeEach(() => {
  fixture.reset();
  cdnHeaders.length = 0;
});

describe('headers per request kind', () => {
  test.each([
    ['anonymous GET', undefined, 'get', false, false],
    ['anonymous HEAD', undefined, 'head', false, false],
    ['anonymous POST', undefined, 'post', false, true],
    ['signed-in GET', SEED_KEY, 'get', true, true],
    ['signed-in POST', SEED_KEY, 'post', true, true],
    ['signed-in DELETE', SEED_KEY, 'delete', true, true],
  ] as const)('%s', async (_name, key, method, auth, identity) => {
    const { client } = makeClient({ key, pixelOff: false });
    await client.http.request({ method, url: '/games/', validateStatus: () => true });
    const sent = fixture.log.at(-1)!.headers;
    expect(sent.authorization).toBe(auth ? `Token ${key}` : undefined);
    for (const name of [...IDENTITY, ...PIXEL]) expect(sent[name] !== undefined).toBe(identity);
    if (identity) {
      expect(sent['x-anon-id']).toBe('anon-1');
      expect(sent['x-korvel-anonymous-id']).toBe(AID);
      expect(sent['x-meta-fbc']).toBe('fb.1.1700000000000.IwAR_abc-DEF');
    }
  });

  test.each([
    ['pixel flag missing', undefined],
    ['pixel flag true', true],
    ['pixel flag "false" text', 'false'],
  ])('advertising cookies are not sent: %s', async (_name, pixelOff) => {
    const { client } = makeClient({ key: SEED_KEY, pixelOff });
    await client.get('/users/me/');
    const sent = fixture.log.at(-1)!.headers;
    for (const name of PIXEL) expect(sent[name]).toBeUndefined();
    expect(sent['x-anon-id']).toBe('anon-1');
  });

  test.each([
    ['_fbp', 'fb.1.123.456', 'x-meta-fbp'],
    ['_fbp', 'fb.12.1700000000000.1', 'x-meta-fbp'],
    ['_fbc', 'fb.1.1700000000000.bad value', 'x-meta-fbc'],
    ['_ttp', 'short', 'x-tiktok-ttp'],
    ['_rdt_uuid', 'a'.repeat(129), 'x-reddit-uuid'],
    ['_rdt_uuid', 'abc%0d%0aX-Evil:1', 'x-reddit-uuid'],
  ])('a malformed %s cookie (%s) is not forwarded', async (cookie, value, header) => {
    const { client } = makeClient({ key: SEED_KEY, pixelOff: false, cookies: `${cookie}=${value}` });
    await client.get('/users/me/');
    expect(fixture.log.at(-1)!.headers[header]).toBeUndefined();
  });

  test('an anonymous id of the wrong form is not sent', async () => {
    const { client } = makeClient({ key: SEED_KEY, aid: 'not-a-uuid' });
    await client.get('/users/me/');
    expect(fixture.log.at(-1)!.headers['x-korvel-anonymous-id']).toBeUndefined();
  });

  test('trace headers go with writes only', async () => {
    const { client } = makeClient({ key: SEED_KEY });
    client.setTraceHeaders(() => ({ 'sentry-trace': 't-1', baggage: 'b' }));
    await client.get('/users/me/');
    expect(fixture.log.at(-1)!.headers['sentry-trace']).toBeUndefined();
    await client.post('/auth/logout/', {});
    expect(fixture.log.at(-1)!.headers['sentry-trace']).toBe('t-1');
  });

  test('the sign-in key and identity never go to another origin', async () => {
    const { client } = makeClient({ key: SEED_KEY, pixelOff: false });
    client.setTraceHeaders(() => ({ 'sentry-trace': 't-1' }));
    await client.post('http://cdn.test/upload', {});
    await client.get('//cdn.test/file.png');
    expect(cdnHeaders).toHaveLength(2);
    for (const seen of cdnHeaders) {
      for (const name of ['authorization', 'sentry-trace', ...IDENTITY, ...PIXEL]) expect(seen[name]).toBeUndefined();
    }
  });

  test('an engine server named as a trace target gets the trace headers on writes, never the key', async () => {
    const { client } = makeClient({ key: SEED_KEY, traceTargets: ['http://cdn.test'] });
    client.setTraceHeaders(() => ({ 'sentry-trace': 't-1', baggage: 'b' }));
    await client.post('http://cdn.test/run', {});
    await client.get('http://cdn.test/state');
    expect(cdnHeaders.map((h) => [h['sentry-trace'], h.baggage, h.authorization])).toEqual([
      ['t-1', 'b', undefined],
      [undefined, undefined, undefined],
    ]);
  });

  test('the in-app host supplies the scheme and token', async () => {
    const { client } = makeClient({ key: 'stored-key' });
    client.setInAppAuth(() => ({ scheme: 'Bearer', token: 'host-token' }));
    await client.http.get('/users/me/', { validateStatus: () => true });
    expect(fixture.log.at(-1)!.headers.authorization).toBe('Bearer host-token');
  });

  test('each request is logged with whether a key went with it', async () => {
    const { client, lines } = makeClient();
    await client.http.get('/games/', { validateStatus: () => true });
    expect(lines[0]).toEqual(['log', ['API Request:', 'GET', `${ORIGIN}/api/games/`, 'Token:', 'missing']]);
  });
});

describe('bodies', () => {
  test('JSON bodies go as JSON; form data goes as multipart, not flattened into JSON', async () => {
    const { client } = makeClient({ key: SEED_KEY });
    fixture.add('POST', '/api/echo/', (ctx: { headers: Record<string, string>; body: unknown }) => ({
      type: ctx.headers['content-type'],
      body: ctx.body,
    }));
    const json = await client.post<{ type: string; body: unknown }>('/echo/', { a: 1 });
    expect(json).toEqual({ type: 'application/json', body: { a: 1 } });
    const form = new FormData();
    form.append('title', 'Moon');
    form.append('file', new Blob(['PNGDATA'], { type: 'image/png' }), 'shot.png');
    const sent = await client.post<{ type: string; body: string }>('/echo/', form);
    expect(sent.type).toMatch(/^multipart\/form-data; boundary=/);
    // (jsdom's Blob does not survive the hop into msw, so only the parts are checked)
    expect(sent.body).toContain('name="title"\r\n\r\nMoon');
    expect(sent.body).toMatch(/name="file"; filename=/);
  });
});

describe('refused keys', () => {
  test('a 401 for the current key calls the refusal handler and warns', async () => {
    const { client, lines } = makeClient({ key: 'expired-key' });
    const refused: string[] = [];
    client.setRefusalHandler((auth) => refused.push(auth));
    await expect(client.get('/users/me/')).rejects.toMatchObject({ response: { status: 401 } });
    expect(refused).toEqual(['Token expired-key']);
    expect(lines).toContainEqual(['warn', ['Authentication error - token may be invalid']]);
  });

  test('a 401 for an older key does not end the new session', async () => {
    const { client, storage } = makeClient({ key: 'old-key' });
    const refused: string[] = [];
    client.setRefusalHandler((auth) => refused.push(auth));
    fixture.script({ path: '/api/users/me/', hold: true });
    const pending = client.get('/users/me/').catch((e: unknown) => e);
    await vi.waitFor(() => expect(fixture.heldRequests()).toHaveLength(1));
    storage.set('auth_token', 'new-key');
    fixture.release();
    const error = await pending;
    expect(apiErrorText(error).status).toBe(401);
    expect(refused).toEqual([]);
  });

  test('a 403 warns but is not a refusal', async () => {
    const { client, lines } = makeClient({ key: SEED_KEY });
    const refused: string[] = [];
    client.setRefusalHandler((auth) => refused.push(auth));
    await expect(client.get(apiPath`/games/${seg.id(201)}/`)).rejects.toMatchObject({ response: { status: 403 } });
    expect(refused).toEqual([]);
    expect(lines.some(([kind, args]) => kind === 'warn' && args[0] === 'Authentication error - token may be invalid')).toBe(true);
  });
});

describe('server failures', () => {
  let reports: Array<[string, ApiReport]> = [];
  beforeEach(() => {
    reports = [];
    setApiReporter((m, r) => reports.push([m, r]));
  });
  afterEach(() => setApiReporter(null));

  test('an HTML 502 without request id is reported as the network, not our servers', async () => {
    const { client } = makeClient({ key: SEED_KEY });
    fixture.script({ path: '/api/games/:id/', status: 502 });
    const error = await client.get('/games/101/?x=1').catch((e: unknown) => e);
    expect(reports).toEqual([
      [
        'API 502 from the network, not our servers',
        {
          level: 'warning',
          tags: { component: 'api_5xx', api_origin: 'foreign', api_status: '502', api_path: '/games/:id/' },
          fingerprint: ['api-5xx-foreign'],
        },
      ],
    ]);
    expect(apiErrorText(error).text).toMatch(/^Something didn't work on our side/);
  });

  test('a JSON 500 is reported with its reference and code', async () => {
    const { client } = makeClient({ key: SEED_KEY });
    fixture.script({ path: '/api/games/', status: 500, body: { error: 'db_down', ref: 'R-9' } });
    await client.get('/games/').catch(() => undefined);
    expect(reports[0][0]).toBe('API 500 GET /games/');
    expect(reports[0][1].tags).toMatchObject({ backend_ref: 'R-9', error_code: 'db_down', api_status: '500' });
  });

  test('quiet503 skips the report of a 503 only', async () => {
    const { client } = makeClient({ key: SEED_KEY });
    fixture.script({ path: '/api/games/', status: 503, times: 2 });
    await client.get('/games/', { quiet503: true }).catch(() => undefined);
    expect(reports).toHaveLength(0);
    await client.get('/games/').catch(() => undefined);
    expect(reports).toHaveLength(1);
  });
});

describe('optional GET and busy retry', () => {
  test('a path that answered 404 fails the second time without a request', async () => {
    const { client, lines } = makeClient({ key: SEED_KEY });
    await expect(client.optionalGet('/games/999/')).rejects.toSatisfy(isNotFound);
    const before = fixture.log.length;
    const second = await client.optionalGet('/games/999/').catch((e: Error) => e);
    expect(fixture.log.length).toBe(before);
    expect(isNotFound(second)).toBe(true);
    expect((second as Error).message).toBe('404 /games/999/ (not served)');
    expect(lines.some(([kind]) => kind === 'error')).toBe(false);
  });

  test('a busy 503 is retried on the schedule until it succeeds', async () => {
    const { client } = makeClient({ key: SEED_KEY });
    fixture.script({ path: '/api/users/me/', status: 503, times: 3 });
    const waits: number[] = [];
    const user = await withBusyRetry(() => client.get<{ username: string }>('/users/me/', { quiet503: true }), {
      sleep: async (ms) => void waits.push(ms),
      now: () => waits.reduce((a, b) => a + b, 0),
    });
    expect(user.username).toBe('ada');
    expect(waits).toEqual([2000, 4000, 8000]);
    expect(fixture.requests({ path: '/api/users/me/' })).toHaveLength(4);
  });

  test('busy retry gives up when the next wait would pass the budget', async () => {
    const waits: number[] = [];
    const gaveUp = vi.fn();
    const { client } = makeClient({ key: SEED_KEY });
    fixture.script({ path: '/api/users/me/', status: 503, times: 0 });
    await expect(
      withBusyRetry(() => client.get('/users/me/', { quiet503: true }), {
        onGiveUp: gaveUp,
        sleep: async (ms) => void waits.push(ms),
        now: () => waits.reduce((a, b) => a + b, 0),
      }),
    ).rejects.toMatchObject({ response: { status: 503 } });
    // 2 + 4 + 8 + 7 x 15 = 119 s waited; one more wait would pass the 120 s budget
    expect(waits).toEqual([2000, 4000, 8000, ...Array(7).fill(15000)]);
    expect(gaveUp).toHaveBeenCalledTimes(1);
  });

  test('other failures are not retried', async () => {
    const sleep = vi.fn(async () => {});
    const { client } = makeClient({ key: SEED_KEY });
    fixture.script({ path: '/api/users/me/', status: 503, body: { error: 'maintenance' } });
    await expect(withBusyRetry(() => client.get('/users/me/'), { sleep })).rejects.toBeDefined();
    expect(sleep).not.toHaveBeenCalled();
  });
});
