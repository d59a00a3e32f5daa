import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { localStore } from '../../lib/storage/safeStorage';
import { draftKey, PROMPT_BLOCKED_EVENT, RESTORE_PROMPT_EVENT } from './promptRules';
import { usePromptText } from './usePromptText';

afterEach(() => localStore.remove(draftKey(7)));

describe('a returned prompt', () => {
  const games = [{ id: 3, name: 'Orbit' }];
  it.each([
    ['an empty bar takes the text and its games', '', 'make it faster', true],
    ['a bar holding only spaces counts as empty', '   ', 'make it faster', true],
    ['a bar with new text keeps it and takes none of the games', 'add a boss', 'add a boss', false],
  ])('%s', (_, typed, want, gamesBack) => {
    const onGames = vi.fn();
    const { result } = renderHook(() => usePromptText(7, false, onGames));
    act(() => result.current.setText(typed));
    act(
      () =>
        void window.dispatchEvent(
          new CustomEvent(RESTORE_PROMPT_EVENT, { detail: { gameId: 7, text: 'make it faster', referenceGames: games } }),
        ),
    );
    expect([result.current.text, localStore.get(draftKey(7)), onGames.mock.calls]).toEqual([want, want, gamesBack ? [[games]] : []]);
  });
});

describe('a bar without a game', () => {
  it('opens with its given text, keeps no draft, and neither a returned nor a refused prompt of any game reaches it', () => {
    localStore.set(draftKey(7), 'the studio draft');
    const onGames = vi.fn();
    const { result } = renderHook(() => usePromptText(null, false, onGames, 'a cozy kingdom'));
    expect(result.current.text).toBe('a cozy kingdom');
    act(() => result.current.setText(''));
    for (const [event, gameId] of [
      [RESTORE_PROMPT_EVENT, 7],
      [RESTORE_PROMPT_EVENT, null],
      [PROMPT_BLOCKED_EVENT, 7],
      [PROMPT_BLOCKED_EVENT, 'null'],
    ] as const) {
      act(() => void window.dispatchEvent(new CustomEvent(event, { detail: { gameId, text: 'make it faster', referenceGames: [] } })));
    }
    act(() => result.current.setText('a racing game'));
    expect([result.current.text, result.current.hold, onGames.mock.calls.length]).toEqual(['a racing game', null, 0]);
    // The studio's draft is untouched and nothing new was stored.
    expect(localStore.get(draftKey(7))).toBe('the studio draft');
    expect(Object.keys(localStorage).filter((k) => k !== draftKey(7))).toEqual([]);
  });
});
