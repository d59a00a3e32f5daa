import { AxiosError, AxiosHeaders } from 'axios';
import { GENERAL_FAILURE_TEXT, NETWORK_TEXT } from '../lib/api/errors';
import { authErrorMessage } from './errorMessage';

const answered = (status: number, data: unknown, contentType = 'application/json') =>
  new AxiosError('Request failed', 'ERR_BAD_RESPONSE', undefined, undefined, {
    status,
    statusText: '',
    data,
    headers: new AxiosHeaders({ 'content-type': contentType }),
    config: { headers: new AxiosHeaders() },
  });

describe('sign-in failure texts', () => {
  test.each([
    [
      'wrong password',
      answered(400, { non_field_errors: ['Unable to log in with provided credentials.'] }),
      'Unable to log in with provided credentials.',
    ],
    ['a 400 without words', answered(400, {}), 'Invalid credentials'],
    ['unreachable API', new AxiosError('Network Error', 'ERR_NETWORK'), NETWORK_TEXT],
  ])('%s', (_name, error, expected) => {
    expect(authErrorMessage(error, 'signin').message).toContain(expected.replace(/\.$/, ''));
  });

  test('a proxy 502 page is not "invalid credentials"', () => {
    const text = authErrorMessage(answered(502, '<html><body>502 Bad Gateway</body></html>', 'text/html'), 'signin').message;
    expect(text).not.toMatch(/credentials/i);
    expect(text).toBe(GENERAL_FAILURE_TEXT);
  });
});
