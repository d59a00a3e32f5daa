import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { localStore } from '../../lib/storage/safeStorage';
import { draftKey, RESTORE_PROMPT_EVENT } from './promptRules';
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
    act(() => void window.dispatchEvent(new CustomEvent(RESTORE_PROMPT_EVENT, { detail: { gameId: 7, text: 'make it faster', referenceGames: games } })));
    expect([result.current.text, localStore.get(draftKey(7)), onGames.mock.calls]).toEqual([want, want, gamesBack ? [[games]] : []]);
  });
});
