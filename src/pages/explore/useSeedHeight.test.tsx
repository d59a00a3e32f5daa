import { act, render } from '@testing-library/react';
import { useEffect, useRef, useState } from 'react';
import { afterAll, beforeAll, describe, expect, test, vi } from 'vitest';
import { useGrowingArea } from '../../studio/chat/useGrowingArea';
import { SEED_EASE, useSeedHeight } from './useSeedHeight';

const LINE = 20;

// The concept composer's way of seeding: mark the height, then set the text.
function SeededArea({ seed }: { seed: string }) {
  const area = useRef<HTMLTextAreaElement>(null);
  const [text, setText] = useState('');
  useGrowingArea(area, text, 160);
  const mark = useSeedHeight(area, text);
  useEffect(() => {
    mark();
    setText(seed);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [seed]);
  return <textarea ref={area} value={text} readOnly />;
}

// jsdom lays nothing out: a line is 20 px high, and a box is as high as its style says.
beforeAll(() => {
  vi.spyOn(Element.prototype, 'scrollHeight', 'get').mockImplementation(function (this: Element) {
    return ((this as HTMLTextAreaElement).value ?? '').split('\n').length * LINE;
  });
  vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return parseFloat(this.style.height) || 0;
  });
});
afterAll(() => vi.restoreAllMocks());

type Step = { seed: string } | { ended: string } | { cancelled: true };

describe('the seed ease of the concept prompt', () => {
  test.each<[string, Step[], string[]]>([
    [
      'a seed that keeps the height leaves no ease, and an unrelated end does not cut the next one short',
      [{ seed: 'one line' }, { seed: 'two\nlines' }, { ended: 'opacity' }, { ended: 'height' }],
      ['', SEED_EASE, SEED_EASE, ''],
    ],
    [
      'a seed during another seed ease starts its own, and its end clears it',
      [{ seed: 'a\nb' }, { seed: 'a\nb\nc' }, { ended: 'height' }, { seed: 'x\ny\nz' }],
      [SEED_EASE, SEED_EASE, '', ''],
    ],
    ['a cancelled ease is taken off too', [{ seed: 'a\nb' }, { cancelled: true }], [SEED_EASE, '']],
  ])('%s', (_name, steps, transitions) => {
    const view = render(<SeededArea seed="" />);
    const el = view.container.querySelector('textarea')!;
    const seen: string[] = [];
    for (const step of steps) {
      if ('seed' in step) act(() => view.rerender(<SeededArea seed={step.seed} />));
      else if ('ended' in step) el.dispatchEvent(Object.assign(new Event('transitionend'), { propertyName: step.ended }));
      else el.dispatchEvent(Object.assign(new Event('transitioncancel'), { propertyName: 'height' }));
      seen.push(el.style.transition);
    }
    expect(seen).toEqual(transitions);
  });
});
