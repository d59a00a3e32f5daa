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

  test('a second arrow pressed before the first scroll has moved keeps its concept when that scroll lands', () => {
    // A 200 px strip of 80 px thumbnails 8 px apart, the first centred at scroll 0.
    const layout: Record<string, PropertyDescriptor> = {
      offsetLeft: { get: optionGeometry((i) => 60 + i * 88) },
      offsetWidth: { get: optionGeometry(() => 80) },
    };
    const saved = Object.fromEntries(Object.keys(layout).map((k) => [k, Object.getOwnPropertyDescriptor(HTMLElement.prototype, k)!]));
    Object.defineProperties(HTMLElement.prototype, layout);
    const scrolls: number[] = [];
    Element.prototype.scrollTo = ((o: ScrollToOptions) => void scrolls.push(o.left!)) as typeof Element.prototype.scrollTo;
    try {
      render(<ConceptViewer concepts={concepts} initialId={1} onClose={() => {}} onInspire={() => {}} />);
      const strip = screen.getByRole('listbox');
      let left = 0;
      Object.defineProperties(strip, {
        clientWidth: { get: () => 200 },
        scrollWidth: { get: () => 200 + 2 * 88 },
        scrollLeft: { get: () => left },
      });
      press('ArrowRight');
      press('ArrowLeft'); // the strip is still where the first concept rests
      expect(index()).toBe(0);
      // The first press's smooth scroll goes on and lands on the second thumbnail.
      for (const at of [30, 87.5, 88, 88]) {
        left = at;
        act(() => void fireEvent.scroll(strip));
      }
      expect(index()).toBe(0);
      expect(screen.getByTestId('concept-viewer-prompt').textContent).toBe('Lantern canal');
      expect(scrolls.at(-1)).toBe(0); // and the strip is sent back to it
    } finally {
      Object.defineProperties(HTMLElement.prototype, saved);
    }
  });
});

/** A layout getter for the strip's options (index from their id), 0 for every other element. */
function optionGeometry(of: (i: number) => number) {
  return function (this: HTMLElement) {
    return this.getAttribute('role') === 'option' ? of(Number(this.id.split('-').at(-1))) : 0;
  };
}
