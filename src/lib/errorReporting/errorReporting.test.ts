import { createBeforeSend, type ReportEvent } from './beforeSend';
import { buildSendsReports, parseDsn } from './dsn';
import { createReporter, MAX_BREADCRUMBS, MAX_PENDING, toEnvelope, type SentReport } from './reporter';
import { scrubData, scrubText, scrubUrl } from './scrub';
import { createTrace } from './trace';

describe('scrubbing', () => {
  test.each([
    ['https://k.example/play?token=abc&page=2', 'https://k.example/play?token=[Filtered]&page=2'],
    ['/reset-password/12/set-abc?x=1', '/reset-password/[Filtered]/set-abc?x=1'],
    ['/verify-email/k3y', '/verify-email/[Filtered]'],
    ['/invite/link/t0k', '/invite/link/[Filtered]'],
    ['/company-invite/t0k/', '/company-invite/[Filtered]/'],
    ['/api/organizations/invites/t0k/accept/', '/api/organizations/invites/[Filtered]/accept/'],
    ['/api/organizations/share/t0k/join/', '/api/organizations/share/[Filtered]/join/'],
    [
      '/x?API-Key=1&api_key=2&apikey=3&client_secret=4&passwd=5&Signature=6',
      '/x?API-Key=[Filtered]&api_key=[Filtered]&apikey=[Filtered]&client_secret=[Filtered]&passwd=[Filtered]&Signature=[Filtered]',
    ],
    [
      '/x?code=1&auth=2&sig=3&jwt=4&KEY=5&keyboard=6&monkey=7',
      '/x?code=[Filtered]&auth=[Filtered]&sig=[Filtered]&jwt=[Filtered]&KEY=[Filtered]&keyboard=6&monkey=7',
    ],
    ['/x?%74oken=1', '/x?%74oken=[Filtered]'],
    ['/oauth#access_token=abc&state=s', '/oauth#access_token=[Filtered]&state=s'],
    ['/play/42#comments', '/play/42#comments'],
  ])('%s', (input, expected) => {
    expect(scrubUrl(input)).toBe(expected);
  });

  test('breadcrumb data: query texts, secret keys and nested objects to depth 3', () => {
    expect(
      scrubData({
        'http.query': '?token=1&page=2',
        fragment: 'code=9',
        password: 'hunter2',
        count: 3,
        nested: { authorization: 'Token abc', deeper: { secret: 's', deepest: { token: 'kept at depth 4' } } },
      }),
    ).toEqual({
      'http.query': '?token=[Filtered]&page=2',
      fragment: 'code=[Filtered]',
      password: '[Filtered]',
      count: 3,
      nested: { authorization: '[Filtered]', deeper: { secret: '[Filtered]', deepest: { token: 'kept at depth 4' } } },
    });
  });

  test('free text loses sign-in keys and secret query values', () => {
    expect(scrubText('GET /api/x?token=abc failed with Token 0123456789abcdef')).toBe(
      'GET /api/x?token=[Filtered] failed with Token [Filtered]',
    );
  });
});

const event = (over: Partial<ReportEvent> = {}): ReportEvent => ({
  message: 'boom',
  level: 'error',
  exception: { type: 'TypeError', value: 'boom', frames: ['at x (/assets/app.js:1:1)'] },
  tags: {},
  extra: {},
  breadcrumbs: [],
  ...over,
});

describe('before send', () => {
  const chain = (over: { environment?: string; reloadAt?: number; now?: number } = {}) =>
    createBeforeSend({
      environment: over.environment ?? 'production',
      forcedReloadAt: () => over.reloadAt ?? 0,
      now: () => over.now ?? 100_000,
    });

  test.each([
    ['a staging build', { environment: 'staging' }, event()],
    ['within 10 s of a forced reload', { reloadAt: 95_000 }, event()],
    ['an ignored message', {}, event({ exception: { type: 'Error', value: 'ResizeObserver loop limit exceeded', frames: [] } })],
    [
      'a fetch failure in the push modules',
      {},
      event({ exception: { type: 'TypeError', value: 'Failed to fetch', frames: ['at a (https://x/messaging-sw.js:1:1)'] } }),
    ],
    ['wallet noise by code', {}, event({ exception: undefined, message: '[object Object]', rejection: { code: 4001 } })],
    ['wallet noise by text', {}, event({ exception: undefined, message: 'x', rejection: { message: 'MetaMask: locked' } })],
    ['an API error without a response', {}, event({ apiNetworkFailure: true })],
  ] as const)('drops %s', (_name, options, e) => {
    expect(chain(options)(e)).toBeNull();
  });

  test('a fetch failure elsewhere and a reload 10 s ago are sent', () => {
    expect(
      chain({ reloadAt: 90_000 })(
        event({ exception: { type: 'TypeError', value: 'Failed to fetch', frames: ['at a (/assets/app.js:1:1)'] } }),
      ),
    ).not.toBeNull();
  });

  test('at most 3 events per key; "Network Error" gets its fingerprint', () => {
    const send = chain();
    const results = [1, 2, 3, 4].map(() => send(event()));
    expect(results.map((r) => r !== null)).toEqual([true, true, true, false]);
    expect(send(event({ exception: { type: 'TypeError', value: 'other', frames: [] } }))).not.toBeNull();
    const net = send(event({ exception: { type: 'AxiosError', value: 'Network Error', frames: [] } }));
    expect(net?.fingerprint).toEqual(['axios-network-error']);
  });

  test('the address and breadcrumbs are scrubbed', () => {
    const out = chain()(
      event({
        request: { url: 'https://k.example/a?token=t&page=3' },
        breadcrumbs: [{ category: 'fetch', data: { url: '/api/x?secret=1' } }],
      }),
    );
    expect(out?.request?.url).toBe('https://k.example/a?token=[Filtered]&page=3');
    expect(out?.breadcrumbs[0].data).toEqual({ url: '/api/x?secret=[Filtered]' });
  });
});

describe('the reporter', () => {
  const start = (r: ReturnType<typeof createReporter>, sent: unknown[]) =>
    r.start({
      endpoint: parseDsn(`http://${KEY32}@127.0.0.1:1/7`),
      environment: 'production',
      release: 'web@abc',
      tags: { ui_build: 'redesign' },
      forcedReloadAt: () => 0,
      location: () => 'https://k.example/home?token=x',
      send: async (_e, body) => {
        sent.push(body);
      },
    });

  test('reports before the start wait (at most 50) and leave with the user set meanwhile', () => {
    const r = createReporter();
    const sent: { message: string; user: unknown; request: { url: string } }[] = [];
    for (let i = 0; i < MAX_PENDING + 5; i++) r.report(new Error(`early ${i}`));
    r.setUser({ id: '1', username: 'ada' });
    start(r, sent);
    expect(sent).toHaveLength(MAX_PENDING);
    expect(sent[0]).toMatchObject({
      message: 'early 0',
      user: { id: '1', username: 'ada' },
      request: { url: 'https://k.example/home?token=[Filtered]' },
    });
  });

  test('breadcrumbs: kept from before the start, the last 100, scrubbed, sent with each event', () => {
    const r = createReporter();
    const sent: {
      breadcrumbs: { category: string; level?: string; message?: string; data?: Record<string, unknown>; timestamp?: string }[];
    }[] = [];
    r.addBreadcrumb({ category: 'old', message: 'dropped first' });
    for (let i = 0; i < MAX_BREADCRUMBS - 2; i++) r.addBreadcrumb({ category: 'nav', message: `step ${i}` });
    r.addBreadcrumb({ category: 'updater', level: 'warning', message: 'update background check failed: GET /u?token=abc' });
    r.addBreadcrumb({ category: 'http', data: { query: 'code=123&page=2' } });
    r.report(new Error('first'));
    start(r, sent);
    r.addBreadcrumb({ category: 'later', message: 'after the first error' });
    r.report(new Error('second'));
    expect(sent).toHaveLength(2);
    const [first, second] = sent.map((e) => e.breadcrumbs);
    expect(first).toHaveLength(MAX_BREADCRUMBS);
    expect(first[0]).toMatchObject({ category: 'nav', message: 'step 0' });
    expect(first.at(-2)).toMatchObject({
      category: 'updater',
      level: 'warning',
      message: 'update background check failed: GET /u?token=[Filtered]',
    });
    expect(first.at(-1)?.data).toEqual({ query: 'code=[Filtered]&page=2' });
    expect(Number.isNaN(Date.parse(first[0].timestamp ?? ''))).toBe(false);
    expect(second.at(-1)).toMatchObject({ category: 'later' });
    expect(second[0]).toMatchObject({ message: 'step 1' });
  });

  test('recent errors: the last 10, named, scrubbed and cut to 1000 characters', () => {
    const r = createReporter();
    for (let i = 0; i < 12; i++) r.report(new TypeError(`bad ${i}`));
    r.report('x'.repeat(1200));
    r.report(new Error('call /api?token=abc'));
    const recent = r.recentErrors();
    expect(recent).toHaveLength(10);
    expect(recent[7].message).toBe('TypeError: bad 11');
    expect(recent[8].message).toHaveLength(1000);
    expect(recent[9].message).toBe('call /api?token=[Filtered]');
  });
});

const KEY32 = '0123456789abcdef0123456789abcdef';

describe('project address', () => {
  test.each([
    [
      `https://${KEY32}@errors.korvel.example/7`,
      {
        url: `https://errors.korvel.example/api/7/envelope/?sentry_key=${KEY32}&sentry_version=7`,
        key: KEY32,
        dsn: `https://${KEY32}@errors.korvel.example/7`,
      },
    ],
    [
      `http://${KEY32.toUpperCase()}@127.0.0.1:9/7/`,
      { url: `http://127.0.0.1:9/api/7/envelope/?sentry_key=${KEY32}&sentry_version=7`, key: KEY32, dsn: `http://${KEY32}@127.0.0.1:9/7` },
    ],
    [`http://${KEY32}@errors.example/7`, null],
    ['https://short@errors.example/7', null],
    [`https://${KEY32}:secret@errors.example/7`, null],
    [`https://${KEY32}@errors.example/7/extra`, null],
    [`https://${KEY32}@errors.example/`, null],
    [`ftp://${KEY32}@errors.example/7`, null],
    ['not an address', null],
    ['', null],
    [undefined, null],
  ])('%s', (dsn, expected) => {
    expect(parseDsn(dsn)).toEqual(expected);
    expect(buildSendsReports(dsn)).toBe(expected !== null);
  });
});

describe('what leaves the page', () => {
  const ENDPOINT = parseDsn(`https://${KEY32}@errors.korvel.example/7`)!;
  const started = (endpoint: typeof ENDPOINT | null, location = 'https://korvel.example/play/1?token=abc&page=2') => {
    const sent: SentReport[] = [];
    const r = createReporter();
    r.start({
      endpoint,
      environment: 'production',
      release: 'web@abc',
      tags: { ui_build: 'redesign' },
      forcedReloadAt: () => 0,
      send: async (_e, report) => void sent.push(report),
      location: () => location,
    });
    return { r, sent };
  };

  // Every kind of report the page raises; a build without a project address sends none.
  test.each([
    ['a thrown error', new TypeError('boom')],
    ['a rejection value', { reason: 'x' }],
    ['a text', 'plain failure'],
    ['an API report', new Error('api-5xx')],
  ])('without a project address, %s is remembered and never sent', (_what, error) => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    const { r, sent } = started(null);
    r.report(error, { fingerprint: ['f'] });
    expect(sent).toEqual([]);
    expect(fetchSpy).not.toHaveBeenCalled();
    expect(r.recentErrors()).toHaveLength(1);
    fetchSpy.mockRestore();
  });

  test.each([
    ['the page address', (rep: SentReport) => rep.request?.url, 'https://korvel.example/play/1?token=[Filtered]&page=2'],
    ['a message', (rep: SentReport) => rep.message, 'GET /x?code=[Filtered] failed with Token [Filtered]'],
    [
      'breadcrumb data',
      (rep: SentReport) => rep.breadcrumbs[0].data,
      { 'http.query': 'password=[Filtered]&a=1', to: '/invite/[Filtered]' },
    ],
    ['a breadcrumb message', (rep: SentReport) => rep.breadcrumbs[0].message, 'open /invite-links/[Filtered]'],
    ['extra data', (rep: SentReport) => rep.extra, { secret: '[Filtered]', nested: { apiKey: '[Filtered]', kept: 1 } }],
  ])('%s is scrubbed before it is sent', (_what, pick, expected) => {
    const { r, sent } = started(ENDPOINT);
    r.addBreadcrumb({ category: 'nav', message: 'open /invite-links/abc', data: { 'http.query': 'password=p&a=1', to: '/invite/tok' } });
    r.report(new Error('GET /x?code=9 failed with Token 0123456789abcdef'), { extra: { secret: 's', nested: { apiKey: 'k', kept: 1 } } });
    expect(sent).toHaveLength(1);
    expect(pick(sent[0])).toEqual(expected);
  });

  test('the envelope names the project and carries the scrubbed event in the ingest shapes', () => {
    const { r, sent } = started(ENDPOINT);
    r.setUser({ id: '1', username: 'ada' });
    r.report(new TypeError('boom'), { fingerprint: ['f1'] });
    const lines = toEnvelope(ENDPOINT, sent[0], 'e'.repeat(32)).split('\n');
    expect(lines).toHaveLength(3);
    const [head, item, body] = lines.map((l) => JSON.parse(l));
    expect(head).toEqual({ event_id: 'e'.repeat(32), sent_at: sent[0].timestamp, dsn: ENDPOINT.dsn });
    expect(item).toEqual({ type: 'event' });
    expect(body).toMatchObject({
      event_id: 'e'.repeat(32),
      platform: 'javascript',
      level: 'error',
      message: 'TypeError: boom',
      exception: { values: [{ type: 'TypeError', value: 'boom' }] },
      fingerprint: ['f1'],
      user: { id: '1', username: 'ada' },
      release: 'web@abc',
      environment: 'production',
      tags: { ui_build: 'redesign' },
      request: { url: 'https://korvel.example/play/1?token=[Filtered]&page=2' },
      breadcrumbs: { values: [] },
    });
    expect(JSON.stringify(body)).not.toContain('abc&');
  });
});

describe('trace headers', () => {
  const KEY = '0123456789abcdef0123456789abcdef';
  const counter = () => {
    let n = 0;
    return (length: number) => (++n).toString(16).padStart(length, '0');
  };

  test('none before the start, then one trace per page path with a new span per request', () => {
    const r = createReporter();
    let path = '/home';
    expect(r.traceHeaders()).toEqual({});
    r.start({
      endpoint: parseDsn(`http://${KEY}@127.0.0.1:9/7`),
      environment: 'production',
      release: 'web@abc',
      tags: {},
      forcedReloadAt: () => 0,
      send: async () => {},
      path: () => path,
    });
    const [a, b] = [r.traceHeaders(), r.traceHeaders()];
    const [traceA, spanA] = a['sentry-trace'].split('-');
    const [traceB, spanB] = b['sentry-trace'].split('-');
    expect(traceA).toMatch(/^[0-9a-f]{32}$/);
    expect(spanA).toMatch(/^[0-9a-f]{16}$/);
    expect(traceB).toBe(traceA);
    expect(spanB).not.toBe(spanA);
    expect(a.baggage).toContain(`sentry-public_key=${KEY}`);
    expect(a.baggage).toContain('sentry-release=web%40abc');
    path = '/library';
    expect(r.traceHeaders()['sentry-trace'].split('-')[0]).not.toBe(traceA);
  });

  test('without an endpoint there are no headers', () => {
    const r = createReporter();
    r.start({ endpoint: null, environment: 'production', release: 'web@abc', tags: {}, forcedReloadAt: () => 0 });
    expect(r.traceHeaders()).toEqual({});
  });

  test.each([
    // environment, random draw, sampled flag, rate in the baggage
    ['production', 0.019, '1', '0.02'],
    ['production', 0.02, '0', '0.02'],
    ['staging', 0.09, '1', '0.1'],
    ['development', 0, '0', '0'],
    ['unknown', 0, '0', '0'],
  ])('%s with draw %s: sampled %s', (environment, draw, flag, rate) => {
    const headers = createTrace({
      environment,
      release: 'web@1',
      publicKey: KEY,
      path: () => '/',
      random: () => draw,
      randomHex: counter(),
    })();
    expect(headers['sentry-trace']).toBe(`${'1'.padStart(32, '0')}-${'2'.padStart(16, '0')}-${flag}`);
    expect(headers.baggage).toBe(
      `sentry-environment=${environment},sentry-release=web%401,sentry-public_key=${KEY},sentry-trace_id=${'1'.padStart(32, '0')},sentry-sample_rate=${rate},sentry-sampled=${flag === '1'}`,
    );
  });
});
