import { act, fireEvent, screen } from '@testing-library/react';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderWithKit, testI18n } from '../../test/renderWithKit';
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

const recording: Recording = { blob: new Blob(['x']), type: 'audio/webm', durationMs: 300_000 };
testI18n.addResourceBundle(
  'en',
  'studio',
  JSON.parse(readFileSync(path.resolve(__dirname, '../../../public/locales/en/studio.json'), 'utf8')),
);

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

describe('the 5-minute limit', () => {
  async function atLimit() {
    const onText = vi.fn();
    renderWithKit(<VoiceRecorder onText={onText} onClose={() => {}} />);
    const h = handle();
    await act(async () => rec.starts[0].resolve(h));
    act(() => rec.starts[0].hooks.onLimit());
    return { h, onText };
  }

  it('says the recording has stopped, not that it is still listening', async () => {
    const { h } = await atLimit();
    await act(async () => h.settle(recording));
    expect(screen.getByRole('status').textContent).toBe('Stopped at the 5-minute limit');
  });

  it('keeps a "Done" pressed while the limit is still stopping the recorder', async () => {
    const { h, onText } = await atLimit();
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    await act(async () => h.settle(recording));
    expect([h.stop.mock.calls.length, rec.transcribe.mock.calls.map((c) => (c as unknown[])[1]), onText.mock.calls]).toEqual([
      1,
      [recording],
      [['add a boss']],
    ]);
  });
});
