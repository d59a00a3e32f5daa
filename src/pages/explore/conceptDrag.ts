// Drag data of a concept picture and of a reference chip being moved between zones.
import { usableImageAddress } from '../create/conceptImage';
import type { Concept } from '../create/ideas';
import type { ReferenceZone } from './conceptReferences';

export const CONCEPT_DRAG_TYPE = 'application/x-korvel-concept';
export const REFERENCE_DRAG_TYPE = 'application/x-korvel-reference';

export function setConceptDrag(data: DataTransfer, concept: Pick<Concept, 'id'>, src: string): void {
  const absolute = new URL(src, location.href).href;
  data.setData(CONCEPT_DRAG_TYPE, JSON.stringify({ src: absolute, id: concept.id }));
  data.setData('text/uri-list', absolute);
  data.setData('text/plain', absolute);
  data.effectAllowed = 'copy';
}

export function setChipDrag(data: DataTransfer, zone: ReferenceZone, id: string): void {
  data.setData(REFERENCE_DRAG_TYPE, JSON.stringify({ zone, id }));
  data.effectAllowed = 'move';
}

function parse(raw: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(raw);
    return value && typeof value === 'object' ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

export type Dropped =
  { kind: 'files'; files: File[] } | { kind: 'chip'; zone: ReferenceZone; id: string } | { kind: 'image'; src: string } | null;

/** What a drop carries: a moved chip, files, a concept's picture or an image address (https or this page's own). */
export function readDrop(data: Pick<DataTransfer, 'getData' | 'files'>, pageOrigin = location.origin): Dropped {
  const chip = parse(data.getData(REFERENCE_DRAG_TYPE));
  if (chip && (chip.zone === 'style' || chip.zone === 'character') && typeof chip.id === 'string')
    return { kind: 'chip', zone: chip.zone, id: chip.id };
  const files = [...(data.files ?? [])];
  if (files.length) return { kind: 'files', files };
  const concept = parse(data.getData(CONCEPT_DRAG_TYPE));
  const address =
    typeof concept?.src === 'string'
      ? concept.src
      : (
          data
            .getData('text/uri-list')
            .split(/\r?\n/)
            .find((l) => l && !l.startsWith('#')) ?? data.getData('text/plain')
        ).trim();
  if (!address) return null;
  const url = usableImageAddress(address, pageOrigin);
  return url ? { kind: 'image', src: url.href } : null;
}

/** Whether a drag can bring something a composer takes: files, a concept or an address. */
export const dragCarriesReference = (types: readonly string[]) =>
  types.includes('Files') || types.includes(CONCEPT_DRAG_TYPE) || types.includes('text/uri-list') || types.includes(REFERENCE_DRAG_TYPE);
