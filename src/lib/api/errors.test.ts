import { AxiosError, AxiosHeaders, type AxiosResponse } from 'axios';
import {
  apiErrorText,
  classifyConnection,
  GENERAL_FAILURE_TEXT,
  isBusyError,
  isEngineUnavailable,
  MEDIA_MODE_TEXT,
  NETWORK_TEXT,
} from './errors';
import { setApiReporter, type ApiReport } from './reporting';

function failed(status: number, data: unknown, headers: Record<string, string> = {}, method = 'post') {
  const config = { method, url: '/games/12/', baseURL: 'https://api.test/api', headers: new AxiosHeaders() };
  const response = { status, statusText: '', data, headers: new AxiosHeaders(headers), config } as AxiosResponse;
  return new AxiosError(`Request failed with status code ${status}`, 'ERR_BAD_RESPONSE', config, {}, response);
}

const noResponse = (code: string | undefined, message: string) => Object.assign(new AxiosError(message, code), { request: {} });

describe('error text', () => {
  let reports: Array<[string, ApiReport]> = [];
  beforeEach(() => {
    reports = [];
    setApiReporter((m, r) => reports.push([m, r]));
  });
  afterEach(() => setApiReporter(null));

  test.each<[string, unknown, string | undefined, Partial<ReturnType<typeof apiErrorText>>]>([
    ['network error code', noResponse('ERR_NETWORK', 'Network Error'), undefined, { text: NETWORK_TEXT, code: 'network' }],
    [
      'time-out',
      noResponse('ECONNABORTED', 'timeout of 5000ms exceeded'),
      'x',
      { text: NETWORK_TEXT, code: 'network', detail: 'timeout of 5000ms exceeded' },
    ],
    ['"Network Error" message alone', noResponse(undefined, 'Network Error'), undefined, { text: NETWORK_TEXT }],
    [
      'other failure without response, fallback',
      noResponse('ERR_CANCELED', 'canceled'),
      'Could not save.',
      { text: 'Could not save.', code: undefined },
    ],
    ['other failure without response, no fallback', new Error('boom'), undefined, { text: GENERAL_FAILURE_TEXT }],
    [
      'message wins',
      failed(400, { message: 'Pick a shorter name.', detail: 'ignored' }),
      undefined,
      { text: 'Pick a shorter name.', status: 400 },
    ],
    ['detail below 500', failed(403, { detail: 'You do not own this game.' }), undefined, { text: 'You do not own this game.' }],
    [
      'error sentence below 500',
      failed(400, { error: 'That name is taken.' }),
      undefined,
      { text: 'That name is taken.', code: undefined },
    ],
    [
      'error code is a code, not a text',
      failed(409, { error: 'version_conflict' }),
      'Reload and retry.',
      { text: 'Reload and retry.', code: 'version_conflict' },
    ],
    [
      'first field list',
      failed(400, { username: ['A user with that username already exists.'] }),
      undefined,
      { text: 'A user with that username already exists.' },
    ],
    [
      'non_field_errors',
      failed(400, { non_field_errors: ['Unable to log in with provided credentials.'] }),
      undefined,
      { text: 'Unable to log in with provided credentials.' },
    ],
    [
      'ref and code are not field lists',
      failed(400, { ref: ['r'], code: ['c'], email: ['Enter a valid email address.'] }),
      undefined,
      { text: 'Enter a valid email address.' },
    ],
    ['code falls back to `code`', failed(400, { error: 'A sentence here.', code: 'bad_thing' }), undefined, { code: 'bad_thing' }],
    ['ref from body', failed(500, { ref: 'abc123' }, { 'x-request-id': 'hdr' }), undefined, { ref: 'abc123' }],
    ['ref from x-request-id', failed(500, {}, { 'x-request-id': 'hdr-1' }), undefined, { ref: 'hdr-1', text: GENERAL_FAILURE_TEXT }],
    ['detail ignored at 500 and above', failed(500, { detail: 'Traceback...' }), 'Fallback.', { text: 'Fallback.' }],
    ['message used at 500 and above', failed(503, { message: 'Back in a minute.' }), undefined, { text: 'Back in a minute.' }],
    ['server_error code', failed(500, { error: 'server_error' }), 'Fallback.', { text: GENERAL_FAILURE_TEXT, code: 'server_error' }],
    ['run_mode text is replaced', failed(400, { detail: 'RUN_MODE must be one of: agent, plan' }), undefined, { text: MEDIA_MODE_TEXT }],
    [
      'HTML body',
      failed(502, '<html><body>Bad gateway</body></html>'),
      undefined,
      { text: GENERAL_FAILURE_TEXT, status: 502, code: undefined },
    ],
  ])('%s', (_name, error, fallback, expected) => {
    expect(apiErrorText(error, fallback)).toMatchObject(expected);
  });

  test('detail names status, request and body, cut to size', () => {
    const long = { detail: 'x'.repeat(5000) };
    const detail = apiErrorText(failed(400, long)).detail!;
    const lines = detail.split('\n');
    expect(lines[0]).toBe('HTTP 400');
    expect(lines[1]).toBe('POST https://api.test/api/games/12/');
    expect(lines[2].length).toBe(1500);
    const text = apiErrorText(failed(502, 'y'.repeat(900))).detail!.split('\n')[2];
    expect(text.length).toBe(500);
  });

  test('an unworded failure below 500 is reported once; above 500 it is not', () => {
    apiErrorText(failed(418, { error: 'teapot_mode' }));
    expect(reports).toHaveLength(1);
    const [message, report] = reports[0];
    expect(message).toBe('Unworded API error: 418 teapot_mode');
    expect(report.tags).toMatchObject({ component: 'unworded_error', api_status: '418', error_code: 'teapot_mode' });
    expect(report.fingerprint).toEqual(['unworded-api-error', '418', 'teapot_mode']);
    apiErrorText(failed(500, {}));
    apiErrorText(failed(418, {}), 'With a fallback');
    expect(reports).toHaveLength(1);
  });
});

describe('failure tests', () => {
  test.each([
    [failed(503, { error: 'No Healthy Workers available' }), true, false],
    [failed(503, { error: 'engine down' }), false, false],
    [failed(503, { code: 'engine_unreachable' }), false, true],
    [failed(503, { error: 'live_failed' }), false, true],
    [failed(500, { error: 'no healthy workers' }), false, false],
  ])('busy / engine-unavailable %#', (error, busy, engine) => {
    expect(isBusyError(error)).toBe(busy);
    expect(isEngineUnavailable(error)).toBe(engine);
  });

  test.each<[unknown, boolean, ReturnType<typeof classifyConnection>]>([
    [failed(401, {}), true, 'signedOut'],
    [failed(403, {}), true, 'signedOut'],
    [failed(500, {}), true, 'serverError'],
    [failed(404, {}), true, 'serverError'],
    [noResponse('ERR_NETWORK', 'Network Error'), true, 'unreachable'],
    [noResponse('ETIMEDOUT', 'slow'), false, 'offline'],
    [new Error('not a request'), true, null],
  ])('connection class %#', (error, online, expected) => {
    expect(classifyConnection(error, () => online)).toBe(expected);
  });
});
