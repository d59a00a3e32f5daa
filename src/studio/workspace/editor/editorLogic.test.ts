import { http, HttpResponse } from 'msw';
import { setupServer } from 'msw/node';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createApiClient } from '../../../lib/api';
import {
  COMPLETION_MAX_BYTES,
  CompletionCache,
  completionMetadata,
  completionsActive,
  registrationKey,
  requestCompletion,
  type CompletionPoster,
} from './completions';
import { GDSCRIPT_CONFIGURATION, GDSCRIPT_ESCAPES } from './gdscript';
import { insertsSpaces, languageName, languageOf } from './language';
import { normaliseSettings } from './settings';

describe('editor settings read from storage', () => {
  it.each([
    [null, { monacopilotEnabled: true, wordWrap: false, fontSize: 13 }],
    ['text', { monacopilotEnabled: true, wordWrap: false, fontSize: 13 }],
    [[1, 2], { monacopilotEnabled: true, wordWrap: false, fontSize: 13 }],
    [{ fontSize: 18 }, { monacopilotEnabled: true, wordWrap: false, fontSize: 13 }],
    [
      { wordWrap: 'yes', fontSize: 16 },
      { monacopilotEnabled: true, wordWrap: false, fontSize: 16 },
    ],
    [
      { monacopilotEnabled: false, wordWrap: true, fontSize: 12 },
      { monacopilotEnabled: false, wordWrap: true, fontSize: 12 },
    ],
    [{ fontSize: '14' }, { monacopilotEnabled: true, wordWrap: false, fontSize: 13 }],
  ])('%j reads as %j', (stored, expected) => {
    expect(normaliseSettings(stored)).toEqual(expected);
  });
});

describe('languages', () => {
  it.each([
    ['scripts/player.gd', 'gdscript', 'GDScript', false],
    ['shaders/water.GDSHADER', 'cpp', 'GLSL', true],
    ['main.tscn', 'ini', 'INI', true],
    ['project.godot', 'ini', 'INI', true],
    ['src/app.tsx', 'typescript', 'TypeScript', true],
    ['index.htm', 'html', 'Html', true],
    ['pyproject.toml', 'toml', 'TOML', true],
    ['notes', 'plaintext', 'Plain text', true],
    ['archive.tar.gz', 'plaintext', 'Plain text', true],
  ])('%s is %s (%s), spaces: %s', (path, id, name, spaces) => {
    expect(languageOf(path)).toBe(id);
    expect(languageName(id)).toBe(name);
    expect(insertsSpaces(id)).toBe(spaces);
  });

  it.each([
    ['func _ready():', true],
    ['  if x > 1 :  ', true],
    ['elif done:', true],
    ['var x := 1', false],
    ['function_call():', false],
  ])('indents after "%s": %s', (line, more) => {
    expect(GDSCRIPT_CONFIGURATION.indentationRules.increaseIndentPattern.test(line)).toBe(more);
  });

  it.each([
    ['\\n', true],
    ['\\?', true],
    ['\\x4F', true],
    ['\\u00e9', true],
    ['\\U0001F600', true],
    ['\\q', false],
    ['\\u12', false],
  ])('escape %s valid: %s', (escape, valid) => {
    expect(new RegExp(`^${GDSCRIPT_ESCAPES.source}$`).test(escape)).toBe(valid);
  });

  it('outdents on flow keywords only at the line start', () => {
    const rule = GDSCRIPT_CONFIGURATION.indentationRules.decreaseIndentPattern;
    expect(['\treturn x', 'pass', 'break', 'continue'].every((l) => rule.test(l))).toBe(true);
    expect(rule.test('x = passive')).toBe(false);
  });
});

describe('AI completions', () => {
  it.each([
    [true, { isBinary: false, size: COMPLETION_MAX_BYTES }, true],
    [true, { isBinary: false, size: COMPLETION_MAX_BYTES + 1 }, false],
    [true, { isBinary: true, size: 10 }, false],
    [false, { isBinary: false, size: 10 }, false],
    [true, undefined, false],
  ])('setting %s with %j is active: %s', (enabled, buffer, active) => {
    expect(completionsActive(enabled, buffer)).toBe(active);
  });

  it('registers again only when the file, its language or the threshold changes', () => {
    const keys = [
      registrationKey(completionsActive(true, { isBinary: false, size: 10 }), 'a.gd', 'gdscript'),
      registrationKey(completionsActive(true, { isBinary: false, size: 11 }), 'a.gd', 'gdscript'),
      registrationKey(completionsActive(true, { isBinary: false, size: COMPLETION_MAX_BYTES + 1 }), 'a.gd', 'gdscript'),
    ];
    expect(keys[0]).toBe(keys[1]);
    expect(keys[2]).toBe('');
    expect(registrationKey(true, 'b.gd', 'gdscript')).not.toBe(keys[0]);
  });

  it('sends at most 100 lines around the cursor, given to the side that has them', () => {
    const lines = Array.from({ length: 300 }, (_, i) => `line${i}`);
    const middle = completionMetadata(lines, { lineNumber: 151, column: 3 }, 'a.gd', 'gdscript');
    const count = (m: typeof middle) => m.textBeforeCursor.split('\n').length + m.textAfterCursor.split('\n').length - 1;
    expect(count(middle)).toBe(100);
    expect(middle.textBeforeCursor.endsWith('\nli')).toBe(true);
    expect(middle.textAfterCursor.startsWith('ne150\nline151')).toBe(true);
    const top = completionMetadata(lines, { lineNumber: 2, column: 1 }, 'a.gd', 'gdscript');
    expect(count(top)).toBe(100);
    expect(top.textBeforeCursor).toBe('line0\n');
    const end = completionMetadata(lines, { lineNumber: 300, column: 8 }, 'a.gd', 'gdscript');
    expect(count(end)).toBe(100);
    expect(end.textAfterCursor).toBe('');
    expect(completionMetadata(['x'], { lineNumber: 1, column: 2 }, 'f', 'plaintext')).toMatchObject({
      textBeforeCursor: 'x',
      textAfterCursor: '',
    });
  });

  const metadata = completionMetadata(['func _re'], { lineNumber: 1, column: 9 }, 'scripts/a.gd', 'gdscript');
  const server = setupServer(
    http.post('http://api.test/api/games/:id/code-completion/', async ({ params, request }) => {
      const body = (await request.json()) as { completionMetadata: { textBeforeCursor: string } };
      if (params.id === '5') return HttpResponse.json({ completion: `${body.completionMetadata.textBeforeCursor}|ady():` });
      if (params.id === '6') return HttpResponse.json({ completion: null, error: 'rate limited' });
      if (params.id === '7') return HttpResponse.json({ completion: 42 });
      return HttpResponse.json({ detail: 'boom' }, { status: 500 });
    }),
  );
  beforeAll(() => server.listen({ onUnhandledRequest: 'error' }));
  afterAll(() => server.close());
  const client = createApiClient({
    baseURL: 'http://api.test/api',
    apiOrigin: 'http://api.test',
    logger: { log() {}, debug() {}, info() {}, warn() {}, error() {} } as never,
  }) as unknown as CompletionPoster;

  it.each([
    [5, { completion: 'func _re|ady():' }],
    [6, { completion: null, error: 'rate limited' }],
    [7, { completion: null }],
  ])('game %i answers %j', async (gameId, answer) => {
    expect(await requestCompletion(client, gameId, metadata)).toEqual(answer);
  });

  it('a failed request gives an empty completion with its message', async () => {
    const answer = await requestCompletion(client, 8, metadata);
    expect(answer.completion).toBeNull();
    expect(answer.error).toBeTruthy();
    const throwing: CompletionPoster = { post: () => Promise.reject(new Error('timeout of 12000ms exceeded')) };
    expect(await requestCompletion(throwing, 1, metadata)).toEqual({ completion: null, error: 'timeout of 12000ms exceeded' });
  });

  it('caches answers by the text around the cursor, dropping the oldest', () => {
    const cache = new CompletionCache(2);
    const at = (text: string) => completionMetadata([text], { lineNumber: 1, column: text.length + 1 }, 'a.gd', 'gdscript');
    cache.set(at('a'), 'A');
    cache.set(at('b'), 'B');
    expect(cache.get(at('a'))).toBe('A');
    cache.set(at('c'), 'C');
    expect(cache.get(at('a'))).toBeUndefined();
    expect(cache.get(at('c'))).toBe('C');
  });
});
