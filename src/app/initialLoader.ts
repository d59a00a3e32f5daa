// The entry page's first-paint loader: lifted above everything while the application
// starts, removed at the first layout of any page (or after 10 s at the latest).
export const INITIAL_LOADER_LIMIT_MS = 10000;

export function removeInitialLoader(): void {
  const loader = document.getElementById('initial-loader');
  if (loader) {
    loader.querySelectorAll('video').forEach(releaseVideo);
    loader.remove();
  }
  document.documentElement.removeAttribute('data-signed-in-boot');
}

/**
 * A removed video keeps its media player (decoder, buffers, threads) until it is
 * collected; without a source it lets go at once. The desktop loader plays a blob
 * copy whose address is revoked too.
 */
function releaseVideo(video: HTMLVideoElement): void {
  const src = video.getAttribute('src') ?? '';
  try {
    video.pause();
    video.removeAttribute('src');
    video.load();
  } catch {
    // Without media support there is no player to release.
  }
  if (src.startsWith('blob:')) URL.revokeObjectURL(src);
}

export function liftInitialLoader(): void {
  const loader = document.getElementById('initial-loader');
  if (!loader) return;
  loader.style.zIndex = '2147483647';
  document.body.appendChild(loader);
  setTimeout(removeInitialLoader, INITIAL_LOADER_LIMIT_MS);
}
