import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { META_TIMEOUT_MS, readVideoMeta, VideoDecodeError } from './videoCheck';

/** A stand-in video element that answers the moment its source is set. */
function fakeVideo(answer: 'meta' | 'error' | 'silent') {
  const video = {
    duration: 12,
    videoWidth: 1280,
    videoHeight: 720,
    preload: '',
    onloadedmetadata: null as null | (() => void),
    onerror: null as null | (() => void),
    removeAttribute: vi.fn(),
    load: vi.fn(),
    set src(_: string) {
      queueMicrotask(() => (answer === 'meta' ? video.onloadedmetadata?.() : answer === 'error' ? video.onerror?.() : undefined));
    },
  };
  return video as unknown as HTMLVideoElement;
}

beforeEach(() => {
  vi.useFakeTimers();
  URL.createObjectURL = vi.fn(() => 'blob:x');
  URL.revokeObjectURL = vi.fn();
});
afterEach(() => vi.useRealTimers());

describe('reading a store video', () => {
  it('gives its length and size', async () => {
    await expect(readVideoMeta(new Blob(['x']), META_TIMEOUT_MS, () => fakeVideo('meta'))).resolves.toEqual({
      duration: 12,
      width: 1280,
      height: 720,
    });
  });

  it('stops at once on a decode error, without waiting for the time-out', async () => {
    const read = readVideoMeta(new Blob(['x']), META_TIMEOUT_MS, () => fakeVideo('error'));
    const seen = read.catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(0);
    expect(await seen).toBeInstanceOf(VideoDecodeError);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:x');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('gives up quietly after the time-out when the file never answers', async () => {
    const read = readVideoMeta(new Blob(['x']), META_TIMEOUT_MS, () => fakeVideo('silent'));
    await vi.advanceTimersByTimeAsync(META_TIMEOUT_MS);
    await expect(read).resolves.toBeNull();
  });
});
