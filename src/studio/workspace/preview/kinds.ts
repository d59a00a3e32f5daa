// What kind of preview a binary file gets, and the content type its blob carries.
export type PreviewKind = 'image' | 'audio' | 'model' | 'unknown';

const KIND: Record<string, PreviewKind> = {
  png: 'image',
  jpg: 'image',
  jpeg: 'image',
  webp: 'image',
  gif: 'image',
  svg: 'image',
  wav: 'audio',
  ogg: 'audio',
  mp3: 'audio',
  flac: 'audio',
  m4a: 'audio',
  glb: 'model',
  gltf: 'model',
};

const TYPE: Record<string, string> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  gif: 'image/gif',
  svg: 'image/svg+xml',
  wav: 'audio/wav',
  ogg: 'audio/ogg',
  mp3: 'audio/mpeg',
  flac: 'audio/flac',
  m4a: 'audio/mp4',
  glb: 'model/gltf-binary',
  gltf: 'model/gltf+json',
};

export function extensionWord(path: string): string {
  const name = path.slice(path.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function previewKind(path: string): PreviewKind {
  return KIND[extensionWord(path)] ?? 'unknown';
}

export function contentTypeOf(path: string): string {
  return TYPE[extensionWord(path)] ?? 'application/octet-stream';
}

/** Decodes Base64 content into a blob; throws on malformed input. */
export function base64Blob(content: string, type: string): Blob {
  const text = atob(content);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return new Blob([bytes], { type });
}

/** "m:ss" for a time in seconds; unknown or negative times read "0:00". */
export function clock(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return '0:00';
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

export const ZOOM_MIN = 0.25;
export const ZOOM_MAX = 5;

export function clampZoom(zoom: number): number {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, zoom));
}

/** The upper-cased part of an address after its last "." (the whole address without one). */
export function formatLabel(url: string): string {
  const dot = url.lastIndexOf('.');
  return (dot < 0 ? url : url.slice(dot + 1)).toUpperCase();
}

export interface PreviewAsset {
  id: string;
  type: string;
  name: string;
  url: string;
  has_animations?: boolean;
  animation_names?: string[];
  status?: string;
}
