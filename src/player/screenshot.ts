// A picture of the running game, asked of the game itself. The answer can end up
// attached to a comment, so it is taken only from the frame's own window and origin and
// only when it is an image data URL.
import { askGame } from './protocol/askGame';

export async function requestGameScreenshot(frame: HTMLIFrameElement | null, timeoutMs = 3000): Promise<string | null> {
  const answer = await askGame(frame, { type: 'capture-screenshot' }, 'screenshot-result', timeoutMs);
  const dataUrl = answer?.dataUrl;
  return typeof dataUrl === 'string' && dataUrl.startsWith('data:image/') ? dataUrl : null;
}

/** Decodes an image data URL; null when it will not decode. */
export function decodeImage(dataUrl: string): Promise<HTMLImageElement | null> {
  return new Promise((resolve) => {
    try {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = () => resolve(null);
      img.src = dataUrl;
    } catch {
      resolve(null);
    }
  });
}

/** Draws a decoded image at the given size as a JPEG data URL; null when no canvas draws. */
export function drawJpeg(img: HTMLImageElement, width: number, height: number, quality: number): string | null {
  try {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d');
    if (!ctx) return null;
    // JPEG keeps no transparency: clear parts are filled black, as the encoder would.
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, width, height);
    ctx.drawImage(img, 0, 0, width, height);
    return canvas.toDataURL('image/jpeg', quality);
  } catch {
    return null;
  }
}

export async function downscaleToJpeg(dataUrl: string, maxWidth = 1280, quality = 0.85): Promise<string | null> {
  const img = await decodeImage(dataUrl);
  if (!img) return null;
  const scale = Math.min(1, maxWidth / (img.naturalWidth || 1));
  const w = Math.max(1, Math.round(img.naturalWidth * scale));
  const h = Math.max(1, Math.round(img.naturalHeight * scale));
  return drawJpeg(img, w, h, quality);
}

export async function captureGameScreenshot(
  frame: HTMLIFrameElement | null,
  options: { timeoutMs?: number; maxWidth?: number; quality?: number } = {},
): Promise<string | null> {
  const raw = await requestGameScreenshot(frame, options.timeoutMs);
  return raw ? downscaleToJpeg(raw, options.maxWidth, options.quality) : null;
}
