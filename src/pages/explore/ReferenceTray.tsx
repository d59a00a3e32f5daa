// The concept composer's reference tray: a style zone (any number) and a character zone
// (one), each opened by press, Enter or Space and filled by picking or dropping.
import { useRef, useState, type DragEvent } from 'react';
import { CloseIcon, cn, Spinner } from '../../components/kit';
import { usableImageAddress } from '../create/conceptImage';
import { setChipDrag, readDrop } from './conceptDrag';
import { ZONE_LIMIT, type ReferenceItem, type ReferenceZone } from './conceptReferences';
import { useExploreTexts, type ExploreTextKey } from './exploreTexts';
import type { ConceptReferences } from './useConceptReferences';

export const REFERENCE_ACCEPT = 'image/png,image/jpeg,image/webp,image/gif';

export interface MovingChip {
  zone: ReferenceZone;
  id: string;
}

interface ChipProps {
  item: ReferenceItem;
  zone: ReferenceZone;
  onRemove(id: string): void;
  onDragChip?(chip: MovingChip | null): void;
}

export function ReferenceChip({ item, zone, onRemove, onDragChip }: ChipProps) {
  const t = useExploreTexts();
  return (
    <li
      className="relative size-9 shrink-0 overflow-hidden rounded-md bg-neutral-200 dark:bg-neutral-800"
      data-reference-zone={zone}
      data-uploaded={item.url ? '' : undefined}
      draggable={!!onDragChip}
      onDragStart={(e) => {
        setChipDrag(e.dataTransfer, zone, item.id);
        onDragChip?.({ zone, id: item.id });
      }}
      onDragEnd={() => onDragChip?.(null)}
    >
      <img src={usableImageAddress(item.preview, location.origin)?.href} alt="" className="size-full object-cover" draggable={false} />
      {item.uploading ? (
        <span className="absolute inset-0 grid place-items-center bg-black/40 text-white">
          <Spinner className="size-4" aria-hidden />
        </span>
      ) : null}
      <button
        type="button"
        aria-label={t('composer.remove')}
        onClick={() => onRemove(item.id)}
        className="absolute top-0 right-0 grid size-4 place-items-center rounded-bl bg-black/60 text-white"
      >
        <CloseIcon className="size-3" aria-hidden />
      </button>
    </li>
  );
}

/** The zone's second line: what a press or a drop would do now. */
function zoneLine(zone: ReferenceZone, count: number, over: boolean, hovered: boolean, moving: MovingChip | null): ExploreTextKey {
  if (over) return count >= ZONE_LIMIT[zone] && moving?.zone !== zone ? 'composer.zone.replace' : 'composer.zone.drop';
  return hovered ? 'composer.zone.add' : zone === 'style' ? 'composer.style.desc' : 'composer.character.desc';
}

interface ZoneProps {
  zone: ReferenceZone;
  references: ConceptReferences;
  moving: MovingChip | null;
  onMoving(chip: MovingChip | null): void;
}

function ReferenceZoneBox({ zone, references, moving, onMoving }: ZoneProps) {
  const t = useExploreTexts();
  const picker = useRef<HTMLInputElement>(null);
  const [over, setOver] = useState(false);
  const [hovered, setHovered] = useState(false);
  const items = references.refs[zone];
  const drop = (e: DragEvent) => {
    e.preventDefault();
    e.stopPropagation();
    setOver(false);
    const dropped = readDrop(e.dataTransfer);
    if (dropped?.kind === 'files') references.addFiles(zone, dropped.files);
    else if (dropped?.kind === 'chip' && dropped.zone !== zone) references.move(dropped.id, zone);
    else if (dropped?.kind === 'image') references.addImage(dropped.src, zone);
    onMoving(null);
  };
  return (
    <div
      className={cn(
        'flex flex-col gap-2 rounded-lg border border-dashed p-2',
        over ? 'border-neutral-900 dark:border-white' : 'border-neutral-300 dark:border-neutral-700',
      )}
      data-zone={zone}
      onDragOver={(e) => {
        e.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={drop}
    >
      <div
        role="button"
        tabIndex={0}
        onClick={() => picker.current?.click()}
        onKeyDown={(e) => {
          if (e.key !== 'Enter' && e.key !== ' ') return;
          e.preventDefault();
          picker.current?.click();
        }}
        onPointerEnter={() => setHovered(true)}
        onPointerLeave={() => setHovered(false)}
        className="flex cursor-pointer flex-col rounded text-left text-sm"
      >
        <span className="font-medium">{t(zone === 'style' ? 'composer.style.title' : 'composer.character.title')}</span>
        <span className="text-neutral-500">{t(zoneLine(zone, items.length, over, hovered, moving))}</span>
      </div>
      <input
        ref={picker}
        type="file"
        hidden
        accept={REFERENCE_ACCEPT}
        multiple={zone === 'style'}
        data-testid={`reference-input-${zone}`}
        onChange={(e) => {
          references.addFiles(zone, [...(e.target.files ?? [])]);
          e.target.value = '';
        }}
      />
      {items.length ? (
        <ul className="flex flex-wrap gap-1.5">
          {items.map((item) => (
            <ReferenceChip key={item.id} item={item} zone={zone} onRemove={references.remove} onDragChip={onMoving} />
          ))}
        </ul>
      ) : null}
    </div>
  );
}

export function ReferenceTray({ references }: { references: ConceptReferences }) {
  const [moving, setMoving] = useState<MovingChip | null>(null);
  return (
    <div className="grid gap-2 sm:grid-cols-2" data-testid="reference-tray">
      <ReferenceZoneBox zone="style" references={references} moving={moving} onMoving={setMoving} />
      <ReferenceZoneBox zone="character" references={references} moving={moving} onMoving={setMoving} />
    </div>
  );
}
