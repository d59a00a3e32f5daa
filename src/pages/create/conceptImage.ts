// A concept image handed over by address, turned into a file for the reference upload.
// Only an image of at most 5 MiB from an https (or this page's own) address is taken.
import { uploadReferenceImage } from '../../lib/uploads/referenceImage';

export const CONCEPT_IMAGE_MAX_BYTES = 5 * 1024 * 1024;

export class ConceptImageError extends Error {
  constructor(
    readonly reason: 'address' | 'status' | 'type' | 'size',
    message: string,
  ) {
    super(message);
    this.name = 'ConceptImageError';
  }
}

function safeDecode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** The file name of an image address: its last path segment without the query, else "style.webp" or "omni.webp". */
export function conceptFileName(src: string, type: 'style' | 'omni' = 'style'): string {
  const path = src.split(/[?#]/, 1)[0];
  const last = safeDecode(path.split('/').pop() ?? '')
    .replace(/[\\/]/g, '_')
    .trim();
  return last || `${type}.webp`;
}

export function usableImageAddress(src: string, pageOrigin: string): URL | null {
  try {
    const url = new URL(src, pageOrigin);
    return url.protocol === 'https:' || url.origin === pageOrigin ? url : null;
  } catch {
    return null;
  }
}

export async function fetchConceptImage(
  src: string,
  fetchImpl: typeof fetch = fetch,
  pageOrigin = location.origin,
  type: 'style' | 'omni' = 'style',
): Promise<File> {
  const url = usableImageAddress(src, pageOrigin);
  if (!url) throw new ConceptImageError('address', 'Concept image address refused');
  const answer = await fetchImpl(url.href, { credentials: 'omit' });
  if (!answer.ok) throw new ConceptImageError('status', `Failed to read concept image (${answer.status})`);
  const mime = (answer.headers.get('content-type') ?? 'image/webp').split(';')[0].trim() || 'image/webp';
  if (!mime.startsWith('image/')) throw new ConceptImageError('type', `Concept image is not an image (${mime})`);
  const declared = Number(answer.headers.get('content-length'));
  if (Number.isFinite(declared) && declared > CONCEPT_IMAGE_MAX_BYTES) throw new ConceptImageError('size', 'Concept image is too large');
  const bytes = await answer.arrayBuffer();
  if (bytes.byteLength > CONCEPT_IMAGE_MAX_BYTES) throw new ConceptImageError('size', 'Concept image is too large');
  return new File([bytes], conceptFileName(url.pathname, type), { type: mime });
}

/** A page image uploaded as a reference; rejects when it can't be read or uploaded. */
export async function uploadPageImage(src: string, type: 'style' | 'omni'): Promise<string> {
  return uploadReferenceImage(await fetchConceptImage(src, fetch, location.origin, type), type);
}

/** A concept picture uploaded as a style reference; null (logged) when it can't be, so a new game starts without it. */
export async function uploadConceptImage(src: string): Promise<string | null> {
  try {
    return await uploadPageImage(src, 'style');
  } catch (error) {
    console.warn('[create] concept image could not be prepared', error);
    return null;
  }
}
