// The concept composer's references: style pictures (any number) and one character
// picture, each an uploaded address, a picked file not yet uploaded or a page image.
import type { Concept } from '../create/ideas';

export type ReferenceZone = 'style' | 'character';
export type ReferenceUploadType = 'style' | 'omni';

export interface ReferenceItem {
  id: string;
  /** The address shown: a local object address for a file. */
  preview: string;
  file?: File;
  url?: string;
  publicSrc?: string;
  uploading?: boolean;
}

export interface References {
  style: ReferenceItem[];
  character: ReferenceItem[];
}

export interface ComposerSeed {
  text: string;
  imageSrc: string | null;
  /** Changes with every seeding, so the same concept seeds again. */
  key: string;
  conceptId: Concept['id'] | null;
}

export interface SubmissionOptions {
  styleRefs: string[];
  publicStyleSrcs: string[];
  pendingStyleFiles: File[];
  omniRef: string | null;
  omniFile: File | null;
  omniPublicSrc: string | null;
  planFirst: false;
  runMode: 'agent';
  conceptId: Concept['id'] | null;
  promptUnchanged: boolean;
}

export const EMPTY_REFERENCES: References = { style: [], character: [] };
export const ZONE_LIMIT: Record<ReferenceZone, number> = { style: Infinity, character: 1 };
export const uploadTypeOf = (zone: ReferenceZone): ReferenceUploadType => (zone === 'character' ? 'omni' : 'style');

/** The picture a concept hands on: the still frame, else the source. */
export const conceptPicture = (c: Pick<Concept, 'src' | 'still_url'>) => c.still_url || c.src;

let counter = 0;
export const referenceId = () => `ref-${Date.now().toString(36)}-${(counter++).toString(36)}`;

export const pageImageItem = (src: string): ReferenceItem => ({ id: referenceId(), preview: src, publicSrc: src });

/** A page image joins the style zone unless the same address is already there. */
export function addPageImage(refs: References, src: string): References {
  if (refs.style.some((r) => r.publicSrc === src || r.preview === src)) return refs;
  return { ...refs, style: [...refs.style, pageImageItem(src)] };
}

/** Items added to a zone: a zone with a limit keeps only the last ones that fit. */
export function addToZone(refs: References, zone: ReferenceZone, items: ReferenceItem[]): { refs: References; dropped: ReferenceItem[] } {
  const limit = ZONE_LIMIT[zone];
  if (limit === Infinity) return { refs: { ...refs, [zone]: [...refs[zone], ...items] }, dropped: [] };
  const next = [...refs[zone], ...items];
  const kept = next.slice(Math.max(0, next.length - limit));
  return { refs: { ...refs, [zone]: kept }, dropped: next.filter((r) => !kept.includes(r)) };
}

/**
 * A chip moved to the other zone. Into the character zone it takes the zone's place, and
 * the character chip it displaces goes to the style zone.
 */
export function moveChip(refs: References, id: string, to: ReferenceZone): References {
  const from: ReferenceZone = to === 'style' ? 'character' : 'style';
  const found = refs[from].find((r) => r.id === id);
  if (!found) return refs;
  const chip = retyped(found);
  const rest = refs[from].filter((r) => r.id !== id);
  if (to === 'style') return { style: [...refs.style, chip], character: rest };
  return { style: [...rest, ...refs.character.map(retyped)], character: [chip] };
}

/**
 * A file's upload is typed by its zone ("style" or "omni"): one that changes zone forgets
 * the address it got for the other type and is uploaded again, as its new type, on start.
 */
function retyped(item: ReferenceItem): ReferenceItem {
  if (!item.file || item.url === undefined) return item;
  const { url: _forgotten, ...rest } = item;
  return rest;
}

/** A new seed: its picture replaces the style zone (or empties it); the character stays. */
export function seededReferences(refs: References, seed: ComposerSeed): References {
  return { style: seed.imageSrc ? [pageImageItem(seed.imageSrc)] : [], character: refs.character };
}

export function submissionOptions(refs: References, seed: ComposerSeed | null, text: string): SubmissionOptions {
  const character = refs.character[0];
  return {
    styleRefs: refs.style.flatMap((r) => (r.url ? [r.url] : [])),
    publicStyleSrcs: refs.style.flatMap((r) => (!r.url && r.publicSrc ? [r.publicSrc] : [])),
    pendingStyleFiles: refs.style.flatMap((r) => (!r.url && !r.publicSrc && r.file ? [r.file] : [])),
    omniRef: character?.url ?? null,
    omniFile: character && !character.url ? (character.file ?? null) : null,
    omniPublicSrc: character && !character.url && !character.file ? (character.publicSrc ?? null) : null,
    planFirst: false,
    runMode: 'agent',
    conceptId: seed?.conceptId ?? null,
    promptUnchanged: seed?.conceptId != null && text.trim() === seed.text.trim(),
  };
}

export interface ReferenceUploads {
  page(src: string, type: ReferenceUploadType): Promise<string>;
  file(file: File, type: ReferenceUploadType): Promise<string>;
}

export interface PreparedReferences {
  styleReferenceUrls: string[];
  omniReferenceUrl: string | null;
}

/**
 * The references a start sends: the uploaded style addresses, then each page image and
 * each pending file uploaded as "style", in that order; the character is its uploaded
 * address, else its file, else its page image uploaded as "omni". Any failed upload
 * rejects the whole preparation.
 */
export async function prepareReferences(o: SubmissionOptions, uploads: ReferenceUploads): Promise<PreparedReferences> {
  const style = [...o.styleRefs];
  for (const src of o.publicStyleSrcs) style.push(await uploads.page(src, 'style'));
  for (const file of o.pendingStyleFiles) style.push(await uploads.file(file, 'style'));
  let omni = o.omniRef;
  if (!omni && o.omniFile) omni = await uploads.file(o.omniFile, 'omni');
  else if (!omni && o.omniPublicSrc) omni = await uploads.page(o.omniPublicSrc, 'omni');
  return { styleReferenceUrls: style, omniReferenceUrl: omni };
}
