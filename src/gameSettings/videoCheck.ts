// Reading a chosen clip's length and size before it is uploaded. A file the browser
// cannot decode stops the check at once; one that never answers gives up after a while
// and is left to the server's own check.
import type { VideoMeta } from './rules';

export const META_TIMEOUT_MS = 15_000;

export class VideoDecodeError extends Error {
  constructor() {
    super('the video could not be decoded');
    this.name = 'VideoDecodeError';
  }
}

/** The clip's metadata, null when it took too long, VideoDecodeError when it cannot be read. */
export function readVideoMeta(
  file: Blob,
  timeoutMs = META_TIMEOUT_MS,
  makeVideo: () => HTMLVideoElement = () => document.createElement('video'),
): Promise<VideoMeta | null> {
  return new Promise((resolve, reject) => {
    const video = makeVideo();
    const url = URL.createObjectURL(file);
    let timer: ReturnType<typeof setTimeout> | undefined;
    const done = () => {
      clearTimeout(timer);
      video.removeAttribute('src');
      video.load?.();
      URL.revokeObjectURL(url);
    };
    video.preload = 'metadata';
    video.onloadedmetadata = () => {
      const meta = { duration: video.duration, width: video.videoWidth, height: video.videoHeight };
      done();
      resolve(meta);
    };
    video.onerror = () => {
      done();
      reject(new VideoDecodeError());
    };
    timer = setTimeout(() => {
      done();
      resolve(null);
    }, timeoutMs);
    video.src = url;
  });
}
