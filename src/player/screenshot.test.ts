import { afterEach, describe, expect, it, vi } from 'vitest';
import { requestGameScreenshot } from './screenshot';

// The frame's window is stood in for by a plain object; the answers are dispatched on
// the page's window with that object as their source.
function fakeFrame(src = 'https://play.example/g/index.html') {
  const posted: unknown[] = [];
  const win = { postMessage: (m: unknown, target: string) => posted.push([m, target]) };
  return {
    posted,
    win,
    frame: { contentWindow: win, getAttribute: (n: string) => (n === 'src' ? src : null) } as unknown as HTMLIFrameElement,
  };
}

const answer = (source: unknown, origin: string, data: unknown) => {
  const e = new MessageEvent('message', { data, origin });
  Object.defineProperty(e, 'source', { value: source });
  window.dispatchEvent(e);
};

describe('screenshot request', () => {
  afterEach(() => vi.useRealTimers());

  it('asks the frame at its origin and takes only an image answer from its window and origin', async () => {
    const f = fakeFrame();
    const result = requestGameScreenshot(f.frame, 3000);
    expect(f.posted).toEqual([[{ type: 'capture-screenshot' }, 'https://play.example']]);
    answer(f.win, 'https://evil.example', { type: 'screenshot-result', dataUrl: 'data:image/png;base64,EVIL' });
    answer({}, 'https://play.example', { type: 'screenshot-result', dataUrl: 'data:image/png;base64,OTHER' });
    answer(f.win, 'https://play.example', { type: 'something-else' });
    answer(f.win, 'https://play.example', { type: 'screenshot-result', dataUrl: 'data:image/png;base64,OK' });
    await expect(result).resolves.toBe('data:image/png;base64,OK');
  });

  it.each([
    ['not an image', { type: 'screenshot-result', dataUrl: 'javascript:alert(1)' }],
    ['not a string', { type: 'screenshot-result', dataUrl: 42 }],
  ])('an answer that is %s gives null', async (_n, data) => {
    const f = fakeFrame();
    const result = requestGameScreenshot(f.frame);
    answer(f.win, 'https://play.example', data);
    await expect(result).resolves.toBeNull();
  });

  it('no answer within the time-out, or no frame, gives null', async () => {
    vi.useFakeTimers();
    const result = requestGameScreenshot(fakeFrame().frame, 3000);
    await vi.advanceTimersByTimeAsync(3000);
    await expect(result).resolves.toBeNull();
    await expect(requestGameScreenshot(null)).resolves.toBeNull();
    await expect(requestGameScreenshot(fakeFrame('javascript:alert(1)').frame)).resolves.toBeNull();
  });
});
