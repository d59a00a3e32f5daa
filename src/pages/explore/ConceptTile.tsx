// A concept on a wall: a 16:9 button with its picture, which fades in once loaded and can
// be dragged out as the concept.
import { useState } from 'react';
import { cn } from '../../components/kit';
import { usableImageAddress } from '../create/conceptImage';
import type { Concept } from '../create/ideas';
import { setConceptDrag } from './conceptDrag';
import { conceptPicture } from './conceptReferences';
import { useExploreTexts } from './exploreTexts';

export const TILE_SIZES = '(min-width: 1728px) 20vw, (min-width: 1440px) 25vw, (min-width: 1024px) 34vw, 50vw';

interface Props {
  concept: Concept;
  cornerClass?: string;
  active?: boolean;
  eager?: boolean;
  onSelect(concept: Concept): void;
}

export function ConceptTile({ concept, cornerClass, active = false, eager = false, onSelect }: Props) {
  const t = useExploreTexts();
  const [loaded, setLoaded] = useState(false);
  const picture = usableImageAddress(conceptPicture(concept), location.origin);
  return (
    <button
      type="button"
      aria-label={t('concept.view')}
      aria-pressed={active}
      data-concept-id={concept.id}
      onClick={() => onSelect(concept)}
      className={cn(
        'group relative aspect-video w-full overflow-hidden rounded-md bg-neutral-200 outline-offset-2 aria-pressed:ring-2 aria-pressed:ring-neutral-900 dark:bg-neutral-800 dark:aria-pressed:ring-white',
        cornerClass,
      )}
    >
      {!loaded ? <span className="absolute inset-0 animate-pulse bg-neutral-300 dark:bg-neutral-700" aria-hidden /> : null}
      {picture ? (
        <img
          src={picture.href}
          alt=""
          width={520}
          sizes={TILE_SIZES}
          loading={eager ? 'eager' : 'lazy'}
          draggable
          onDragStart={(e) => setConceptDrag(e.dataTransfer, concept, picture.href)}
          onLoad={() => setLoaded(true)}
          className={cn('size-full object-cover transition-opacity duration-300', loaded ? 'opacity-100' : 'opacity-0')}
        />
      ) : null}
      <span className="pointer-events-none absolute inset-0 flex items-end bg-gradient-to-t from-black/70 to-transparent p-2 text-sm font-medium text-white opacity-0 transition-opacity group-hover:opacity-100 group-focus-visible:opacity-100">
        {t('concept.view')}
      </span>
    </button>
  );
}
