import { afterEach, describe, expect, it, vi } from 'vitest';
import { removeInitialLoader } from './initialLoader';

function loader(src: string | null) {
  document.body.innerHTML =
    '<div id="root"><div id="initial-loader"><div class="initial-loader-box"><video id="initial-loader-video" autoplay loop muted></video></div></div></div>';
  const video = document.getElementById('initial-loader-video') as HTMLVideoElement;
  if (src !== null) video.setAttribute('src', src);
  return video;
}

afterEach(() => vi.restoreAllMocks());

describe('removing the first-paint loader', () => {
  // A removed video that keeps its source keeps its media player until it is collected.
  it.each([
    ['the desktop blob copy', 'blob:korvel-app://korvel.internal/1f0c', true],
    ['the plain file', '/loading/korvel-loading-128-black.mp4', false],
    ['no source', null, false],
  ])('%s: the player is released and the loader is gone', (_name, src, revoked) => {
    const video = loader(src);
    const pause = vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
    const load = vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
    document.documentElement.setAttribute('data-signed-in-boot', '');

    removeInitialLoader();

    expect(document.getElementById('initial-loader')).toBeNull();
    expect(document.documentElement.hasAttribute('data-signed-in-boot')).toBe(false);
    expect(video.hasAttribute('src')).toBe(false);
    expect(pause).toHaveBeenCalledTimes(1);
    // load() after the source is gone is what tears the player down.
    expect(load).toHaveBeenCalledTimes(1);
    expect(pause.mock.invocationCallOrder[0]).toBeLessThan(load.mock.invocationCallOrder[0]);
    expect(revoke.mock.calls).toEqual(revoked ? [[src]] : []);
  });

  it('a second call, or a page without the loader, does nothing', () => {
    loader('/loading/korvel-loading-128-black.mp4');
    vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
    const load = vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {});
    removeInitialLoader();
    removeInitialLoader();
    expect(load).toHaveBeenCalledTimes(1);
  });
});
