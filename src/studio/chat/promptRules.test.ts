import { describe, expect, it } from 'vitest';
import {
  actionState,
  addParagraph,
  appendText,
  canSteer,
  fnv1a,
  holdApplies,
  holdFor,
  keyIntent,
  parseHold,
  sendAllowed,
  sendRoute,
  tokenCount,
  menuShortcuts,
  contextPercent,
  type BlockInput,
  type KeyPress,
} from './promptRules';

describe('send keys', () => {
  const enter: KeyPress = { key: 'Enter' };
  it.each([
    ['enter', enter, false, 'primary'],
    ['enter', { ...enter, shiftKey: true }, false, 'newline'],
    ['enter', { ...enter, ctrlKey: true }, false, 'secondary'],
    ['enter', { ...enter, metaKey: true }, false, 'secondary'],
    ['enter', { ...enter, isComposing: true }, false, 'none'],
    ['enter', { ...enter, keyCode: 229 }, false, 'none'],
    ['mod-enter', enter, false, 'newline'],
    ['mod-enter', { ...enter, ctrlKey: true }, false, 'primary'],
    ['mod-enter', { ...enter, ctrlKey: true, isComposing: true }, false, 'none'],
    ['enter', { key: 'Escape' }, true, 'cancel-edit'],
    ['enter', { key: 'Escape' }, false, 'none'],
    ['enter', { key: 'a' }, false, 'none'],
  ] as const)('%s: %j (editing %s) → %s', (pref, press, editing, want) => {
    expect(keyIntent(press, pref, editing)).toBe(want);
  });
});

describe('action state and routes', () => {
  const base = { editing: false, running: false, hasContent: false, canSteer: false, remixSetup: false };
  it.each([
    [{}, 'send'],
    [{ hasContent: true }, 'send'],
    [{ editing: true, running: true }, 'edit'],
    [{ running: true }, 'stop'],
    [{ running: true, remixSetup: true }, 'send'],
    [{ running: true, hasContent: true }, 'queue'],
    [{ running: true, hasContent: true, canSteer: true }, 'steer'],
  ])('%j → %s', (over, want) => {
    expect(actionState({ ...base, ...over })).toBe(want);
  });

  it('steers only while running, with steer-on-send, a handler and no remix set-up', () => {
    const on = { running: true, steerOnSend: true, hasSteerHandler: true, remixSetup: false };
    expect(canSteer(on)).toBe(true);
    for (const off of ['running', 'steerOnSend', 'hasSteerHandler'] as const) expect(canSteer({ ...on, [off]: false })).toBe(false);
    expect(canSteer({ ...on, remixSetup: true })).toBe(false);
  });

  it.each([
    ['queue', 'primary', true, false, 'queue'],
    ['queue', 'secondary', true, false, 'note'],
    ['queue', 'secondary', false, false, 'queue'],
    ['steer', 'primary', true, false, 'steer'],
    ['steer', 'primary', true, true, 'refuse-reference-games'],
    ['steer', 'secondary', true, true, 'note'],
    ['send', 'secondary', true, false, 'submit'],
    ['edit', 'primary', true, false, 'confirm-edit'],
    ['stop', 'primary', true, false, 'stop'],
  ] as const)('%s with %s key (note %s, games %s) → %s', (state, key, note, games, want) => {
    expect(sendRoute(state, key, note, games)).toBe(want);
  });

  const ok: BlockInput = {
    state: 'send',
    text: 'hi',
    hasContent: true,
    uploadsPending: false,
    held: false,
    loading: false,
    disabled: false,
    mediaWithoutGame: false,
  };
  it.each([
    [{}, true],
    [{ uploadsPending: true }, false],
    [{ held: true }, false],
    [{ loading: true }, false],
    [{ disabled: true }, false],
    [{ mediaWithoutGame: true }, false],
    [{ hasContent: false, text: '' }, false],
    [{ text: '  ' }, false],
    [{ state: 'queue', text: '' }, true],
    [{ state: 'stop' }, false],
  ] as const)('sending with %j allowed: %s', (over, want) => {
    expect(sendAllowed({ ...ok, ...over } as BlockInput)).toBe(want);
  });
});

describe('safety hold', () => {
  it('hashes with 32-bit FNV-1a as 8 hex digits', () => {
    expect(fnv1a('')).toBe('811c9dc5');
    expect(fnv1a('a')).toBe('e40c292c');
    expect(fnv1a('foobar')).toBe('bf9cf968');
  });
  it('holds only the same trimmed text, also after a stored round trip', () => {
    const hold = parseHold(JSON.stringify(holdFor('  make it gory ', 'No.')));
    expect(hold?.message).toBe('No.');
    expect(holdApplies(hold, 'make it gory')).toBe(true);
    expect(holdApplies(hold, 'make it gory!')).toBe(false);
    expect(parseHold('{"key":"nothex"}')).toBeNull();
    expect(parseHold('not json')).toBeNull();
  });
});

describe('text helpers', () => {
  it.each([
    ['', 'x', 'x'],
    ['a', 'x', 'a x'],
    ['a ', 'x', 'a x'],
    ['a\n', 'x', 'a\nx'],
  ])('append %j + %j', (a, b, want) => expect(appendText(a, b)).toBe(want));
  it('adds a suggestion as a paragraph once', () => {
    const once = addParagraph('Make it fast', 'Add a boss: A big one');
    expect(once).toBe('Make it fast\n\nAdd a boss: A big one');
    expect(addParagraph(once, 'Add a boss: A big one')).toBe(once);
    expect(addParagraph('', 'x')).toBe('x');
  });
  it.each([
    ['enter', { note: 'Ctrl+↵', queue: '↵' }],
    ['mod-enter', { note: null, queue: 'Ctrl+↵' }],
  ] as const)('queue menu shortcuts with send key %s', (pref, want) => expect(menuShortcuts(pref)).toEqual(want));
  it.each([
    [null, null],
    [{ used_tokens: 10 }, null],
    [{ used_tokens: 61_000, window_tokens: 100_000 }, 61],
    [{ used_tokens: 1, window_tokens: 100, percent: 87.4 }, 87],
  ])('context share of %j → %s', (usage, want) => expect(contextPercent(usage)).toBe(want));
  it.each([
    [999, '999'],
    [1000, '1k'],
    [15_400, '15k'],
    [15_600, '16k'],
  ])('tokens %d → %s', (n, want) => expect(tokenCount(n)).toBe(want));
});
