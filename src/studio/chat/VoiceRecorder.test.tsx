import { act } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderWithKit } from '../../test/renderWithKit';
import type { RecorderHandle, Recording } from './voice';
import { VoiceRecorder } from './VoiceRecorder';

interface Start {
  hooks: { onLevels(l: number[]): void; onLimit(): void };
  resolve(h: RecorderHandle): void;
}
const rec = vi.hoisted(() => ({ starts: [] as Start[], transcribe: vi.fn(async () => 'add a boss') }));
vi.mock('../../auth/AuthProvider', () => ({ useAuth: () => ({ api: {} }) }));
vi.mock('./voice', async (original) => ({
  ...(await original<typeof import('./voice')>()),
  startRecording: (hooks: Start['hooks']) => new Promise<RecorderHandle>((resolve) => rec.starts.push({ hooks, resolve })),
  transcribe: rec.transcribe,
}));


/** A handle whose stop settles when the test says so. */
function handle() {
  let settle: (r: Recording) => void = () => {};
  const h = { stop: vi.fn(() => new Promise<Recording>((r) => (settle = r))), cancel: vi.fn() };
  return Object.assign(h, { settle: (r: Recording) => settle(r) });
}

afterEach(() => {
  rec.starts.length = 0;
  rec.transcribe.mockClear();
});

describe('the recorder under StrictMode', () => {
  it('cancels the first start once the effect has been run again, and the second on close', async () => {
    const view = renderWithKit(<VoiceRecorder onText={() => {}} onClose={() => {}} />, { reactStrictMode: true });
    expect(rec.starts).toHaveLength(2);
    const [first, second] = [handle(), handle()];
    await act(async () => rec.starts[0].resolve(first));
    await act(async () => rec.starts[1].resolve(second));
    expect([first.cancel.mock.calls.length, second.cancel.mock.calls.length]).toEqual([1, 0]);
    view.unmount();
    expect(second.cancel).toHaveBeenCalledOnce();
  });
});
