import { describe, expect, it } from 'vitest';
import { utf8Bytes } from '../gameChat/model';
import { problemBody, problemOutcome, REPORT_MAX_BYTES, type ProblemInput } from './problemReport';

const base: ProblemInput = {
  reportId: '00000000-0000-4000-8000-000000000000',
  page: '/play/abc',
  sentence: '  it froze  ',
  gameId: 7,
  buildId: 'abcdef012345',
  sessionId: 's1',
  client: { app_version: 'web x', os: 'Linux', browser: 'Chromium 130', device: 'desktop' },
  errors: [],
};
const errs = (n: number, message: string) => Array.from({ length: n }, (_, i) => ({ message: `${i}:${message}`, at: `t${i}` }));

describe('the problem report body', () => {
  it('trims the sentence and omits it when empty', () => {
    expect(problemBody(base).sentence).toBe('it froze');
    expect('sentence' in problemBody({ ...base, sentence: '   ' })).toBe(false);
  });

  it.each([
    ['short errors all fit', errs(10, 'x'), 10, '0:x'],
    ['only the newest 10 are sent', errs(14, 'x'), 10, '4:x'],
    ['ascii near the limit drops the oldest first', errs(10, 'a'.repeat(2000)), 10, '0:'],
  ])('%s', (_name, errors, kept, firstStart) => {
    const body = problemBody({ ...base, errors });
    const sent = (body.errors as Array<{ message: string }> | undefined) ?? [];
    expect(sent.length).toBe(kept);
    expect(sent[0].message.startsWith(firstStart)).toBe(true);
    expect(utf8Bytes(JSON.stringify(body))).toBeLessThanOrEqual(REPORT_MAX_BYTES);
  });

  it('counts bytes, not characters: emoji entries far under 16,384 characters still get cut', () => {
    const errors = Array.from({ length: 10 }, (_, i) => ({ message: `${i}:${'😀'.repeat(298)}`, at: '😀'.repeat(200) }));
    const whole = JSON.stringify({ ...problemBody(base), errors });
    expect(whole.length).toBeLessThan(REPORT_MAX_BYTES);
    expect(utf8Bytes(whole)).toBeGreaterThan(REPORT_MAX_BYTES);
    const sent = problemBody({ ...base, errors }).errors as Array<{ message: string }>;
    expect(sent.length).toBeLessThan(10);
    expect(sent.at(-1)!.message.startsWith('9:')).toBe(true);
    expect(utf8Bytes(JSON.stringify(problemBody({ ...base, errors })))).toBeLessThanOrEqual(REPORT_MAX_BYTES);
  });

  it('drops the key when no entry fits', () => {
    const body = problemBody({ ...base, page: '/p', errors: [{ message: 'x', at: 'y'.repeat(20_000) }] });
    expect('errors' in body).toBe(false);
  });

  it('cuts messages by characters, never inside an emoji', () => {
    const body = problemBody({ ...base, errors: [{ message: '😀'.repeat(301), at: 't' }] });
    expect((body.errors as Array<{ message: string }>)[0].message).toBe('😀'.repeat(300));
  });
});

describe('the answer to a problem report', () => {
  const failed = (status: number, data: unknown = {}, headers: Record<string, string> = {}) => ({ response: { status, data, headers } });
  it.each([
    [failed(400), { kind: 'invalid' }],
    [failed(413), { kind: 'invalid' }],
    [failed(429, { retry_after: 42 }), { kind: 'throttled', retryAfter: 42 }],
    [failed(429, {}, { 'Retry-After': '9' }), { kind: 'throttled', retryAfter: 9 }],
    [failed(429, { retry_after: -1 }), { kind: 'throttled', retryAfter: null }],
    [failed(500), { kind: 'failed' }],
    [new Error('offline'), { kind: 'failed' }],
  ])('%j', (error, expected) => {
    expect(problemOutcome(error)).toEqual(expected);
  });
});
