import { describe, expect, it } from 'vitest';
import {
  chatSocketAddress,
  codePointLength,
  cooldownSeconds,
  cutCodePoints,
  draftState,
  parseFrame,
  readMessage,
  readSendError,
  reconnectDelay,
  utf8Bytes,
} from './model';

const msg = { id: 7, user: { id: 3, username: 'ada', avatar_url: null }, body: 'hi', created_at: '2026-01-01T00:00:00Z' };

describe('socket frames', () => {
  it.each([
    ['not JSON', 'hello', null],
    ['a JSON array', '[1]', null],
    ['no type', '{"id":1}', null],
    ['a number type', '{"type":3}', null],
    ['an unknown type', '{"type":"takeover"}', null],
    ['ready', '{"type":"ready"}', { type: 'ready' }],
    ['pong', '{"type":"pong"}', { type: 'pong' }],
    ['removal with a string id', '{"type":"message_removed","id":"7"}', null],
    ['removal', '{"type":"message_removed","id":7}', { type: 'message_removed', id: 7 }],
    ['room without a boolean', '{"type":"room","enabled":"yes"}', null],
    ['room', '{"type":"room","enabled":false}', { type: 'room', enabled: false }],
    ['muted for good', '{"type":"muted"}', { type: 'muted', until: null }],
    [
      'presence floored, negatives dropped',
      '{"type":"presence","playing_now":4.7,"chatting":-2}',
      { type: 'presence', playing_now: 4, chatting: null },
    ],
    ['a message with a fractional id', JSON.stringify({ type: 'message', message: { ...msg, id: 1.5 } }), null],
    ['a message without an author', JSON.stringify({ type: 'message', message: { ...msg, user: null } }), null],
  ])('%s', (_name, text, expected) => {
    expect(parseFrame(text)).toEqual(expected);
  });

  it('keeps a hostile body as plain text and drops a non-https avatar', () => {
    const frame = parseFrame(
      JSON.stringify({
        type: 'message',
        message: {
          ...msg,
          body: '<img src=x onerror=alert(1)>',
          user: { id: 3, username: 'x', avatar_url: 'javascript:alert(1)' },
          badge: 'god',
        },
      }),
    );
    expect(frame).toMatchObject({
      type: 'message',
      message: { body: '<img src=x onerror=alert(1)>', badge: null, user: { avatar_url: null } },
    });
  });

  it('reads a message with its defaults', () => {
    expect(readMessage({ ...msg, can_delete: 'yes' })).toEqual({
      ...msg,
      user: { id: 3, username: 'ada', avatar_url: null },
      badge: null,
      author_role: null,
      can_delete: false,
    });
  });
});

describe('length and cutting by code points', () => {
  const emoji = '😀';
  it.each([
    ['ascii', 'hello', 5, 5],
    ['emoji count once', emoji.repeat(3), 3, 12],
    ['combining accents count apart', 'e\u0301', 2, 3],
    ['cyrillic', 'привет', 6, 12],
  ])('%s', (_name, text, points, bytes) => {
    expect(codePointLength(text)).toBe(points);
    expect(utf8Bytes(text)).toBe(bytes);
  });

  it.each([
    ['never splits a pair', `a${emoji}b`, 2, `a${emoji}`],
    ['keeps a short text', 'abc', 5, 'abc'],
    ['zero', 'abc', 0, ''],
    ['exactly the length', emoji.repeat(2), 2, emoji.repeat(2)],
  ])('cut: %s', (_name, text, max, expected) => {
    expect(cutCodePoints(text, max)).toBe(expected);
  });

  it.each([
    ['500 emoji are sendable', emoji.repeat(500), { left: 0, counter: 'left', sendable: true }],
    ['501 emoji are one too many', emoji.repeat(501), { left: -1, counter: 'over', sendable: false }],
    ['white space only', '   ', { left: 497, counter: null, sendable: false }],
    ['51 left shows no counter', 'x'.repeat(449), { left: 51, counter: null, sendable: true }],
    ['50 left shows it', 'x'.repeat(450), { left: 50, counter: 'left', sendable: true }],
  ])('draft: %s', (_name, draft, expected) => {
    expect(draftState(draft)).toEqual(expected);
  });
});

describe('the socket address', () => {
  it.each([
    [
      'a wss address as given',
      'wss://chat.korvel.example/ws/chat/?r=1',
      'https://api.korvel.example',
      'wss://chat.korvel.example/ws/chat/?r=1',
    ],
    ['relative against an https API', '/ws/chat/', 'https://api.korvel.example', 'wss://api.korvel.example/ws/chat/'],
    ['plain ws to a public host', 'ws://chat.korvel.example/ws/', 'https://api.korvel.example', null],
    ['relative against a plain public API', '/ws/chat/', 'http://api.korvel.example', null],
    ['ws on loopback', 'ws://127.0.0.1:4000/ws/chat/', 'http://127.0.0.1:4000', 'ws://127.0.0.1:4000/ws/chat/'],
    ['relative on loopback', '/ws/chat/', 'http://127.0.0.1:4000', 'ws://127.0.0.1:4000/ws/chat/'],
    ['localhost', 'ws://localhost:9/x', 'https://api.korvel.example', 'ws://localhost:9/x'],
    ['a look-alike host', 'ws://127.0.0.1.evil.example/x', 'https://api.korvel.example', null],
    ['javascript', 'javascript:alert(1)', 'https://api.korvel.example', null],
    ['credentials in the address', 'wss://u:p@chat.korvel.example/', 'https://api.korvel.example', null],
    ['not a string', 42, 'https://api.korvel.example', null],
    ['empty', '', 'https://api.korvel.example', null],
  ])('%s', (_name, wsUrl, apiOrigin, expected) => {
    expect(chatSocketAddress(wsUrl, apiOrigin)).toBe(expected);
  });
});

describe('reconnect waits', () => {
  it.each([
    [0, 1000],
    [1, 2000],
    [2, 5000],
    [3, 10000],
    [4, 20000],
    [5, 30000],
    [6, 30000],
    [40, 30000],
  ])('attempt %i waits %i ms times 0.8..1.2', (attempt, step) => {
    expect(reconnectDelay(attempt, () => 0)).toBe(step * 0.8);
    expect(reconnectDelay(attempt, () => 0.5)).toBe(step);
    expect(reconnectDelay(attempt, () => 0.999999)).toBe(Math.round(step * 1.2));
  });
});

describe('send errors', () => {
  it.each([
    [429, { code: 'slow_down', retry_after: 3.2 }, { status: 429, code: 'slow_down', until: null, retryAfter: 3.2 }, 4],
    [429, { code: 'slow_down' }, { status: 429, code: 'slow_down', until: null, retryAfter: null }, 2],
    [429, { code: 'slow_down', retry_after: 0.1 }, { status: 429, code: 'slow_down', until: null, retryAfter: 0.1 }, 1],
    [
      403,
      { code: 'muted', until: '2026-01-01T00:00:00Z' },
      { status: 403, code: 'muted', until: '2026-01-01T00:00:00Z', retryAfter: null },
      2,
    ],
    [400, { code: 'drop_tables' }, { status: 400, code: null, until: null, retryAfter: null }, 2],
  ])('%i %j', (status, body, expected, cooldown) => {
    const e = readSendError(status, body);
    expect(e).toEqual(expected);
    expect(cooldownSeconds(e.retryAfter)).toBe(cooldown);
  });
});
