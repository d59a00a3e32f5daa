import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { STORY_MS, WhileYouWait } from './WhileYouWait';

const shown = () => screen.getByTestId('first-game-wait').getAttribute('data-story');
const reduced = (on: boolean) =>
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: on && query.includes('reduce'),
    addEventListener() {},
    removeEventListener() {},
  }));

describe('while you wait', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  test('the stories turn every nine seconds and wrap around', () => {
    reduced(false);
    render(<WhileYouWait title="While you wait" />);
    const seen = [shown()];
    for (let i = 0; i < 5; i++) {
      act(() => vi.advanceTimersByTime(STORY_MS));
      seen.push(shown());
    }
    expect(seen).toEqual(['vision', 'assets', 'publish', 'monetize', 'community', 'vision']);
  });

  test('a picked story gets its full turn', () => {
    reduced(false);
    render(<WhileYouWait title="While you wait" />);
    act(() => vi.advanceTimersByTime(STORY_MS - 1000));
    fireEvent.click(screen.getByRole('button', { name: 'Earn from your games' }));
    act(() => vi.advanceTimersByTime(STORY_MS - 1));
    expect(shown()).toBe('monetize');
    act(() => vi.advanceTimersByTime(1));
    expect(shown()).toBe('community');
  });

  test('with reduced motion the story stays until picked', () => {
    reduced(true);
    render(<WhileYouWait title="While you wait" />);
    act(() => vi.advanceTimersByTime(STORY_MS * 3));
    expect(shown()).toBe('vision');
  });
});
