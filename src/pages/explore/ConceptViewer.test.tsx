import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { ConceptViewer } from './ConceptViewer';

const concepts = [
  { id: 1, prompt: 'Lantern canal', src: '/a.png', still_url: null },
  { id: 2, prompt: 'Moss tower', src: '/b.png', still_url: '/b-still.png' },
  { id: 3, prompt: 'Salt flats', src: '/c.png', still_url: null },
];

const index = () => Number(screen.getByTestId('concept-viewer').getAttribute('data-index'));
const press = (key: string, target: Element | Window = window) => act(() => void fireEvent.keyDown(target, { key }));

describe('the concept viewer', () => {
  beforeEach(() => {
    vi.stubGlobal(
      'ResizeObserver',
      class {
        observe() {}
        disconnect() {}
      },
    );
    vi.stubGlobal('matchMedia', () => ({ matches: false, addEventListener() {}, removeEventListener() {} }));
    Element.prototype.scrollTo = () => {};
  });
  afterEach(() => vi.unstubAllGlobals());

  test('opens at the given concept; keys move within the list and Escape closes', () => {
    const onClose = vi.fn();
    render(<ConceptViewer concepts={concepts} initialId={2} onClose={onClose} onInspire={() => {}} />);
    expect(index()).toBe(1);
    expect(screen.getByTestId('concept-viewer-prompt').textContent).toBe('Moss tower');
    expect(screen.getByTestId('concept-viewer-picture').getAttribute('src')).toMatch(/\/b-still\.png$/);
    const moves: Array<[string, number]> = [
      ['PageDown', 2],
      ['ArrowRight', 2],
      ['ArrowUp', 1],
      ['ArrowLeft', 0],
      ['PageUp', 0],
      ['ArrowDown', 1],
    ];
    for (const [key, expected] of moves) {
      press(key);
      expect([key, index()]).toEqual([key, expected]);
    }
    expect(screen.getByRole('option', { selected: true }).id).toMatch(/-1$/);
    press('Escape');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test('keys typed into a text field are left to it', () => {
    render(
      <>
        <textarea data-testid="elsewhere" />
        <ConceptViewer concepts={concepts} initialId={1} onClose={() => {}} onInspire={() => {}} />
      </>,
    );
    press('ArrowRight', screen.getByTestId('elsewhere'));
    expect(index()).toBe(0);
  });

  test('an unknown opening id opens at the first; a thumbnail press selects it', () => {
    render(<ConceptViewer concepts={concepts} initialId={99} onClose={() => {}} onInspire={() => {}} />);
    expect(index()).toBe(0);
    act(() => void fireEvent.click(screen.getAllByRole('option')[2]));
    expect(index()).toBe(2);
  });

  test('"Build game from image" hands on the current concept once, then the viewer ignores presses and keys', () => {
    const onInspire = vi.fn();
    const onClose = vi.fn();
    render(<ConceptViewer concepts={concepts} initialId={3} onClose={onClose} onInspire={onInspire} />);
    const build = screen.getByRole('button', { name: 'Build game from image' });
    act(() => void fireEvent.click(build));
    act(() => void fireEvent.click(build));
    expect(onInspire.mock.calls).toEqual([[concepts[2]]]);
    press('ArrowLeft');
    press('Escape');
    expect(index()).toBe(2);
    expect(onClose).not.toHaveBeenCalled();
  });
});
