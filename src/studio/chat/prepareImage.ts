// Reference images are scaled so their longer side is at most 2048 px and re-encoded when
// they were larger than that or over 1.5 MiB, keeping the smaller file. The encoder is
// judged by what it returned: an engine without WebP hands back PNG, which is then used.

export const MAX_SIDE = 2048;
export const REENCODE_OVER_BYTES = 1.5 * 1024 * 1024;
export const MAX_PREPARED_BYTES = 10 * 1024 * 1024;
export const REFERENCE_TYPES = ['image/png', 'image/jpeg', 'image/webp', 'image/gif'];

export class ImageTooLargeError extends Error {
  constructor() {
    super('image_too_large');
    this.name = 'ImageTooLargeError';
  }
}

export function scaledSize(width: number, height: number, max = MAX_SIDE): { width: number; height: number } {
  const long = Math.max(width, height);
  if (long <= max) return { width, height };
  const f = max / long;
  return { width: Math.max(1, Math.round(width * f)), height: Math.max(1, Math.round(height * f)) };
}

export interface Encoder {
  /** Decodes the file's size. */
  size(file: Blob): Promise<{ width: number; height: number }>;
  /** Draws the file at the size and encodes it; the blob's type says what was produced. */
  encode(file: Blob, width: number, height: number, type: string, quality: number): Promise<Blob | null>;
}

export const canvasEncoder: Encoder = {
  async size(file) {
    const bitmap = await createImageBitmap(file);
    const size = { width: bitmap.width, height: bitmap.height };
    bitmap.close();
    return size;
  },
  async encode(file, width, height, type, quality) {
    const bitmap = await createImageBitmap(file);
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.getContext('2d')?.drawImage(bitmap, 0, 0, width, height);
    bitmap.close();
    return new Promise((resolve) => canvas.toBlob(resolve, type, quality));
  },
};

const extOf = (type: string) => (type === 'image/jpeg' ? 'jpg' : (type.split('/')[1] ?? 'png'));

/** The file to upload: the original, or a smaller re-encoded copy. */
export async function prepareImage(file: File, encoder: Encoder = canvasEncoder): Promise<File> {
  if (file.type === 'image/gif') {
    if (file.size > MAX_PREPARED_BYTES) throw new ImageTooLargeError();
    return file;
  }
  const { width, height } = await encoder.size(file);
  const target = scaledSize(width, height);
  const needs = target.width !== width || file.size > REENCODE_OVER_BYTES;
  let best: Blob = file;
  if (needs) {
    const wanted = file.type === 'image/jpeg' ? 'image/jpeg' : 'image/webp';
    let blob = await encoder.encode(file, target.width, target.height, wanted, 0.9);
    // An engine that cannot write WebP gives PNG (or nothing): take what it returned, else PNG.
    if (!blob || !REFERENCE_TYPES.includes(blob.type)) blob = await encoder.encode(file, target.width, target.height, 'image/png', 0.9);
    const scaled = target.width !== width;
    if (blob && (scaled || blob.size < file.size)) best = blob;
  }
  if (best.size > MAX_PREPARED_BYTES) throw new ImageTooLargeError();
  if (best === file) return file;
  const name = file.name.replace(/\.[^.]+$/, '') + '.' + extOf(best.type);
  return new File([best], name, { type: best.type });
}
