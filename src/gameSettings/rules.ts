import { API_ORIGIN } from '../lib/config/buildSettings';

// The rules of the settings forms: field limits, what a file must be, the pin list,
// e-mail addresses, invite tokens and how sizes and ages read. Pure, so tables test them.

export const TAGLINE_MAX = 120;
export const MAX_TAGS = 6;
export const IMAGE_MAX_BYTES = 5 * 1024 * 1024;
export const LOGO_MAX_BYTES = 2 * 1024 * 1024;
export const SCREENSHOTS_MAX = 12;
export const PINNED_MAX = 6;

/** The custom URL as typed: lower case, letters, digits and dashes only. */
export const cleanSlug = (text: string): string => text.toLowerCase().replace(/[^a-z0-9-]/g, '');

export const cutTagline = (text: string): string => Array.from(text).slice(0, TAGLINE_MAX).join('');

/** Selecting a tag past the cap leaves the selection as it was. */
export function toggleTag(selected: readonly number[], id: number): number[] {
  if (selected.includes(id)) return selected.filter((t) => t !== id);
  return selected.length >= MAX_TAGS ? [...selected] : [...selected, id];
}

/** The address to send, or null when it is not a full e-mail address. */
export function normaliseEmail(text: string): string | null {
  const email = text.trim().toLowerCase();
  if (!email || /\s/.test(email)) return null;
  const parts = email.split('@');
  if (parts.length !== 2 || !parts[0] || !parts[1]) return null;
  const domain = parts[1];
  const dot = domain.lastIndexOf('.');
  if (dot <= 0 || dot === domain.length - 1) return null;
  return email;
}

export class PinLimitError extends Error {
  constructor() {
    super('pin limit');
    this.name = 'PinLimitError';
  }
}

/** The pinned list after a toggle; a pin past the limit is refused here, before any request. */
export function nextPinned(current: readonly number[], gameId: number, pin: boolean): number[] {
  const rest = current.filter((id) => id !== gameId);
  if (!pin) return rest;
  if (rest.length >= PINNED_MAX) throw new PinLimitError();
  return [...rest, gameId];
}

/** Invite tokens as they may appear in an address; anything else is never sent. */
export const isInviteToken = (token: unknown): token is string => typeof token === 'string' && /^[A-Za-z0-9_-]{1,200}$/.test(token);

export type ImageProblem = 'notImage' | 'tooLarge' | null;

export function imageProblem(file: { type: string; size: number }, maxBytes = IMAGE_MAX_BYTES): ImageProblem {
  if (!file.type.startsWith('image/')) return 'notImage';
  return file.size > maxBytes ? 'tooLarge' : null;
}

export type LogoProblem = 'notPng' | 'tooLarge' | null;
export function logoProblem(file: { type: string; size: number }): LogoProblem {
  if (file.type !== 'image/png') return 'notPng';
  return file.size > LOGO_MAX_BYTES ? 'tooLarge' : null;
}

export interface ScreenshotPlan<F> {
  rejected: { file: F; problem: Exclude<ImageProblem, null> }[];
  upload: F[];
  skipped: F[];
}

/** Splits dropped files: the bad ones, as many good ones as there are free slots, the rest. */
export function planScreenshots<F extends { type: string; size: number }>(
  files: readonly F[],
  used: number,
  max = SCREENSHOTS_MAX,
): ScreenshotPlan<F> {
  const plan: ScreenshotPlan<F> = { rejected: [], upload: [], skipped: [] };
  let free = Math.max(0, max - used);
  for (const file of files) {
    const problem = imageProblem(file);
    if (problem) plan.rejected.push({ file, problem });
    else if (free > 0) {
      plan.upload.push(file);
      free -= 1;
    } else plan.skipped.push(file);
  }
  return plan;
}

export interface VideoLimits {
  maxBytes: number;
  minSeconds: number;
  maxSeconds: number;
  maxShortSide: number;
  maxLongSide: number;
  types: string[];
}

export const DEFAULT_VIDEO_LIMITS: VideoLimits = {
  maxBytes: 40 * 1024 * 1024,
  minSeconds: 5,
  maxSeconds: 60,
  maxShortSide: 1080,
  maxLongSide: 1920,
  types: ['video/mp4', 'video/webm'],
};

export type VideoProblem = 'type' | 'size' | 'tooShort' | 'tooLong' | 'tooLarge' | 'unreadable';

export function videoFileProblem(file: { name: string; type: string; size: number }, limits = DEFAULT_VIDEO_LIMITS): VideoProblem | null {
  if (!/\.(mp4|webm)$/i.test(file.name) || (file.type && !limits.types.includes(file.type))) return 'type';
  if (file.size <= 0 || file.size > limits.maxBytes) return 'size';
  return null;
}

export interface VideoMeta {
  duration: number;
  width: number;
  height: number;
}

export function videoMetaProblem(meta: VideoMeta, limits = DEFAULT_VIDEO_LIMITS): VideoProblem | null {
  if (meta.duration < limits.minSeconds) return 'tooShort';
  if (meta.duration > limits.maxSeconds + 0.5) return 'tooLong';
  const short = Math.min(meta.width, meta.height);
  const long = Math.max(meta.width, meta.height);
  return short > limits.maxShortSide || long > limits.maxLongSide ? 'tooLarge' : null;
}

/** Sizes as the exports list writes them (1024-based). */
export function formatSize(bytes: number | null | undefined): string {
  if (bytes == null || !Number.isFinite(bytes) || bytes < 0) return '—';
  const kb = bytes / 1024;
  const mb = kb / 1024;
  if (mb < 1) return `${Math.round(kb)} KB`;
  if (mb < 10) return `${mb.toFixed(1)} MB`;
  if (mb < 1000) return `${Math.round(mb)} MB`;
  return `${(mb / 1024).toFixed(1)} GB`;
}

export type Age = { key: 'justNow' } | { key: 'minutes' | 'hours' | 'days'; n: number };

export function ageOf(iso: string | null | undefined, now: number): Age | null {
  const at = iso ? Date.parse(iso) : NaN;
  if (!Number.isFinite(at)) return null;
  const s = Math.max(0, (now - at) / 1000);
  if (s < 60) return { key: 'justNow' };
  if (s < 3600) return { key: 'minutes', n: Math.floor(s / 60) };
  if (s < 86400) return { key: 'hours', n: Math.floor(s / 3600) };
  return { key: 'days', n: Math.floor(s / 86400) };
}

/** Download addresses the page will open: https only. */
export function safeDownloadUrl(url: unknown): string | null {
  if (typeof url !== 'string') return null;
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'https:' && !parsed.username && !parsed.password ? parsed.href : null;
  } catch {
    return null;
  }
}

const LOOPBACK = new Set(['127.0.0.1', 'localhost', '[::1]']);

/** A game save service address: https, or plain http on this machine only. */
export function safeSaveEndpoint(url: unknown): string | null {
  if (typeof url !== 'string') return null;
  try {
    const parsed = new URL(url);
    if (parsed.username || parsed.password) return null;
    if (parsed.protocol === 'https:' || (parsed.protocol === 'http:' && LOOPBACK.has(parsed.hostname)))
      return parsed.href.replace(/\/+$/, '');
  } catch {
    return null;
  }
  return null;
}

/** A stored picture the settings show: https, or served by the API's own origin (the development cloud). */
export function safePictureUrl(url: unknown, apiOrigin: string = API_ORIGIN): string | null {
  if (typeof url !== 'string') return null;
  try {
    const parsed = new URL(url);
    if (parsed.username || parsed.password) return null;
    if (parsed.protocol === 'https:' || parsed.origin === new URL(apiOrigin).origin) return parsed.href;
  } catch {
    return null;
  }
  return null;
}
