import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Heartbeat } from './heartbeat';

let beats: Array<{ type: string; props: Record<string, unknown> }>;
let current: { page: string; surface: string } | null;
let heartbeat: Heartbeat;

function setVisibility(state: 'visible' | 'hidden') {
  Object.defineProperty(document, 'visibilityState', { value: state, configurable: true });
}

beforeEach(() => {
  vi.useFakeTimers({ now: 0, toFake: ['Date', 'setInterval', 'clearInterval'] });
  setVisibility('visible');
  document.body.innerHTML = '<iframe id="game"></iframe>';
  beats = [];
  current = { page: 'Home', surface: 'desktop' };
  heartbeat = new Heartbeat({ win: window, current: () => current, capture: (type, props) => beats.push({ type, props }) });
  heartbeat.start();
});

afterEach(() => {
  heartbeat.stop();
  vi.useRealTimers();
});

describe('heartbeat', () => {
  it('beats every 15 s, active within 30 s of input, then open', () => {
    vi.advanceTimersByTime(1000);
    window.dispatchEvent(new KeyboardEvent('keydown'));
    vi.advanceTimersByTime(14_000); // 15 s: input 14 s ago
    vi.advanceTimersByTime(15_000); // 30 s: input 29 s ago
    vi.advanceTimersByTime(15_000); // 45 s: input 44 s ago
    expect(beats).toEqual([
      { type: 'web.session.heartbeat@1', props: { state: 'active', page: 'Home' } },
      { type: 'web.session.heartbeat@1', props: { state: 'active', page: 'Home' } },
      { type: 'web.session.heartbeat@1', props: { state: 'open', page: 'Home' } },
    ]);
  });

  it.each(['pointerdown', 'wheel', 'touchstart'])('%s counts as input', (type) => {
    vi.advanceTimersByTime(10_000);
    window.dispatchEvent(new Event(type));
    vi.advanceTimersByTime(5_000);
    expect(beats[0].props.state).toBe('active');
  });

  it('stays active while a game frame holds focus, for at most 10 minutes', () => {
    (document.getElementById('game') as HTMLIFrameElement).focus();
    window.dispatchEvent(new Event('blur'));
    vi.advanceTimersByTime(10 * 60_000);
    expect(beats.at(-1)!.props.state).toBe('active');
    vi.advanceTimersByTime(15_000);
    expect(beats.at(-1)!.props.state).toBe('open');
    window.dispatchEvent(new Event('focus'));
  });

  it('is silent while hidden or between pages, and uses the studio schema there', () => {
    setVisibility('hidden');
    vi.advanceTimersByTime(15_000);
    setVisibility('visible');
    current = null;
    vi.advanceTimersByTime(15_000);
    expect(beats).toEqual([]);
    current = { page: 'Game Studio', surface: 'studio' };
    vi.advanceTimersByTime(15_000);
    expect(beats).toEqual([{ type: 'studio.session.heartbeat@1', props: { state: 'open', page: 'Game Studio' } }]);
  });
});
