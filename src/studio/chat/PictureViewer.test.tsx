import { act, fireEvent, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { renderWithKit } from '../../test/renderWithKit';
import { PictureViewer } from './PictureViewer';
import type { Picture } from './pictures';

const picture = (n: number): Picture => ({
  id: `p${n}`,
  kind: 'screenshot',
  src: null,
  modelUrl: null,
  modelBytes: null,
  front: '+z',
  title: `Shot ${n}`,
  source: '',
  width: null,
  height: null,
});
const pictures = [picture(1), picture(2), picture(3)];

function Viewer() {
  const [index, setIndex] = useState<number | null>(0);
  return (
    <div data-testid="shown" data-index={index ?? ''}>
      <PictureViewer pictures={pictures} index={index} onIndex={setIndex} onClose={() => setIndex(null)} />
    </div>
  );
}

const shown = () => Number(screen.getByTestId('shown').getAttribute('data-index'));
const press = (key: string) => act(() => void fireEvent.keyDown(window, { key }));

describe('the picture viewer', () => {
  const scrolls: number[] = [];
  beforeEach(() => {
    scrolls.length = 0;
    vi.stubGlobal('matchMedia', () => ({ matches: false, addEventListener() {}, removeEventListener() {} }));
    // Scrolls start but do not move: the test plays their events itself.
    Element.prototype.scrollTo = ((o: ScrollToOptions) => void scrolls.push(o.left!)) as typeof Element.prototype.scrollTo;
  });
  afterEach(() => vi.unstubAllGlobals());

  test("the viewer's own scroll landing on a picture does not choose it; a swipe does", () => {
    renderWithKit(<Viewer />);
    const track = screen.getByTestId('viewer-track');
    let left = 0;
    Object.defineProperties(track, { clientWidth: { get: () => 100 }, scrollLeft: { get: () => left } });
    const scrollTo = (at: number) => {
      left = at;
      act(() => void fireEvent.scroll(track));
    };
    press('ArrowRight');
    expect(shown()).toBe(1);
    press('ArrowLeft'); // before the first scroll has gone anywhere
    expect(shown()).toBe(0);
    // The first arrow's scroll passes the second picture on its way.
    for (const at of [40, 99, 100]) scrollTo(at);
    expect(shown()).toBe(0);
    scrollTo(0); // the second arrow's scroll lands
    press('ArrowLeft');
    expect(shown()).toBe(2);
    expect(scrolls.at(-1)).toBe(200);
    // The user swipes back to the middle picture.
    act(() => void fireEvent.pointerDown(track));
    for (const at of [150, 100]) scrollTo(at);
    expect(shown()).toBe(1);
  });
});
