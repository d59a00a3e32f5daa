// What the preview hands the chat: a screenshot of the game, fitted to 1500 px, and its
// console lines. Answers count only from the preview frame's own window and origin.
import { askGame } from '../../player/protocol/askGame';
import { decodeImage, drawJpeg, requestGameScreenshot } from '../../player/screenshot';

export const SCREENSHOT_MAX_PX = 1500;
export const SCREENSHOT_QUALITY = 0.8;
/** A data address longer than this is refused before it is decoded. */
export const MAX_DATA_URL_CHARS = 20 * 1024 * 1024;
export const CAPTURE_TIMEOUT_MS = 3000;

/** The size a picture is drawn at: unchanged within 1500 × 1500, else fitted into it. */
export function fittedSize(width: number, height: number, max = SCREENSHOT_MAX_PX): { width: number; height: number; scaled: boolean } {
  if (width <= max && height <= max) return { width, height, scaled: false };
  const scale = Math.min(max / width, max / height);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)), scaled: true };
}

/** Fits a captured picture; one that will not decode is kept as captured. */
export async function fitScreenshot(dataUrl: string): Promise<string | null> {
  if (dataUrl.length > MAX_DATA_URL_CHARS) return null;
  const img = await decodeImage(dataUrl);
  if (!img) return dataUrl;
  const size = fittedSize(img.naturalWidth, img.naturalHeight);
  if (!size.scaled) return dataUrl;
  return drawJpeg(img, size.width, size.height, SCREENSHOT_QUALITY) ?? dataUrl;
}

export async function captureScreenshot(frame: HTMLIFrameElement | null): Promise<string | null> {
  const raw = await requestGameScreenshot(frame, CAPTURE_TIMEOUT_MS);
  return raw ? fitScreenshot(raw) : null;
}

/** Console entries one per line: "[level] message"; null when there are none. */
export function formatConsoleLogs(logs: unknown): string | null {
  if (!Array.isArray(logs)) return null;
  const lines = logs
    .filter((e): e is { level?: unknown; message?: unknown } => typeof e === 'object' && e !== null)
    .map((e) => `[${String(e.level ?? 'log')}] ${String(e.message ?? '')}`);
  return lines.length ? lines.join('\n') : null;
}

export async function captureConsoleLogs(frame: HTMLIFrameElement | null, timeoutMs = CAPTURE_TIMEOUT_MS): Promise<string | null> {
  const answer = await askGame(frame, { type: 'get-console-logs' }, 'console-logs-result', timeoutMs);
  return answer ? formatConsoleLogs(answer.logs) : null;
}
