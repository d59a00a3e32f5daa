// The concept composer's references: picked files upload at once for a signed-in user, a
// failed upload drops its chip and leaves one error line, local previews are released.
import { useCallback, useEffect, useRef, useState } from 'react';
import { bodyOf } from '../../lib/api/errors';
import { prepareImage, REFERENCE_TYPES } from '../../studio/chat/prepareImage';
import { uploadPageImage } from '../create/conceptImage';
import { uploadReferenceImage } from '../../lib/uploads/referenceImage';
import {
  addPageImage,
  addToZone,
  EMPTY_REFERENCES,
  moveChip,
  pageImageItem,
  referenceId,
  seededReferences,
  uploadTypeOf,
  type ComposerSeed,
  type ReferenceItem,
  type References,
  type ReferenceUploads,
  type ReferenceZone,
} from './conceptReferences';

const release = (item: ReferenceItem) => {
  if (item.file && item.preview.startsWith('blob:')) URL.revokeObjectURL(item.preview);
};

/** A picked file prepared (scaled, re-encoded when large) and uploaded as a reference. */
export async function uploadReferenceFile(file: File, type: 'style' | 'omni'): Promise<string> {
  return uploadReferenceImage(await prepareImage(file), type);
}

export function useConceptReferences(signedIn: boolean, failedText: string) {
  const [refs, setRefsState] = useState<References>(EMPTY_REFERENCES);
  const [error, setError] = useState<string | null>(null);
  const current = useRef(refs);
  const setRefs = useCallback((next: (r: References) => References) => {
    current.current = next(current.current);
    setRefsState(current.current);
  }, []);
  const patch = (id: string, change: Partial<ReferenceItem>) =>
    setRefs((r) => ({
      style: r.style.map((x) => (x.id === id ? { ...x, ...change } : x)),
      character: r.character.map((x) => (x.id === id ? { ...x, ...change } : x)),
    }));
  const remove = useCallback(
    (id: string) => {
      const gone = [...current.current.style, ...current.current.character].find((x) => x.id === id);
      if (gone) release(gone);
      setRefs((r) => ({ style: r.style.filter((x) => x.id !== id), character: r.character.filter((x) => x.id !== id) }));
    },
    [setRefs],
  );

  const upload = async (item: ReferenceItem, zone: ReferenceZone) => {
    const held = () => [...current.current.style, ...current.current.character].some((x) => x.id === item.id);
    try {
      const url = await uploadReferenceFile(item.file as File, uploadTypeOf(zone));
      // A chip moved to the other zone meanwhile keeps only its file: the start uploads
      // it again as its new type.
      const stayed = current.current[zone].some((x) => x.id === item.id);
      patch(item.id, stayed ? { url, uploading: false } : { uploading: false });
    } catch (failure) {
      // A chip removed or replaced meanwhile leaves no error line behind.
      if (!held()) return;
      const text = bodyOf(failure).error;
      remove(item.id);
      setError(typeof text === 'string' && text ? text : failedText);
    }
  };

  const addFiles = (zone: ReferenceZone, files: readonly File[]) => {
    const images = files.filter((f) => REFERENCE_TYPES.includes(f.type));
    const picked = zone === 'character' ? images.slice(-1) : images;
    if (!picked.length) return;
    setError(null);
    const items = picked.map((file): ReferenceItem => ({
      id: referenceId(),
      preview: URL.createObjectURL(file),
      file,
      uploading: signedIn,
    }));
    let dropped: ReferenceItem[] = [];
    setRefs((r) => {
      const out = addToZone(r, zone, items);
      dropped = out.dropped;
      return out.refs;
    });
    dropped.forEach(release);
    if (signedIn) for (const item of items.filter((x) => !dropped.includes(x))) void upload(item, zone);
  };

  /** A page image: the style zone takes it unless it holds the same address; the character zone swaps. */
  const addImage = (src: string, zone: ReferenceZone = 'style') => {
    setError(null);
    let dropped: ReferenceItem[] = [];
    setRefs((r) => {
      if (zone === 'style') return addPageImage(r, src);
      const out = addToZone(r, zone, [pageImageItem(src)]);
      dropped = out.dropped;
      return out.refs;
    });
    dropped.forEach(release);
  };

  const seed = useCallback(
    (s: ComposerSeed) => {
      current.current.style.forEach(release);
      setRefs((r) => seededReferences(r, s));
    },
    [setRefs],
  );

  useEffect(() => () => [...current.current.style, ...current.current.character].forEach(release), []);

  const all = [...refs.style, ...refs.character];
  return {
    refs,
    error,
    uploading: all.some((x) => x.uploading),
    count: all.length,
    addFiles,
    addImage,
    remove,
    move: (id: string, to: ReferenceZone) => setRefs((r) => moveChip(r, id, to)),
    seed,
  };
}

export type ConceptReferences = ReturnType<typeof useConceptReferences>;

/** How a start uploads what the composer still holds as page images or files. */
export const REFERENCE_UPLOADS: ReferenceUploads = { page: uploadPageImage, file: uploadReferenceFile };
