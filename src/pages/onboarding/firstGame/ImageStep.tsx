// The image fork's wall: up to twelve looks to start from. Pressing one seeds the
// composer with its prompt and picture; a failed load reads as an empty wall.
import { useQuery } from '@tanstack/react-query';
import { SkeletonBlock } from '../../../components/kit';
import { usableImageAddress } from '../../create/conceptImage';
import { fetchConcepts } from '../../create/createApi';
import { CONCEPTS_KEY } from '../../create/IdeaPills';
import type { Concept } from '../../create/ideas';

export const WALL_SIZE = 12;

/** The picture a tile shows and the build starts from: the still frame, else the source. */
export const lookImage = (c: Concept) => c.still_url || c.src;

export function ImageStep({ picked, onPick, emptyText }: { picked: Concept['id'] | null; onPick(c: Concept): void; emptyText: string }) {
  const concepts = useQuery({ queryKey: CONCEPTS_KEY, queryFn: fetchConcepts, retry: false, staleTime: 10 * 60_000 });
  const wall = (concepts.data ?? []).slice(0, WALL_SIZE);
  if (concepts.isLoading) {
    return (
      <div className="grid grid-cols-3 gap-2" aria-busy="true">
        {Array.from({ length: 6 }, (_, i) => (
          <SkeletonBlock key={i} width="100%" height="6rem" radius="md" />
        ))}
      </div>
    );
  }
  if (wall.length === 0) return <p className="text-sm text-neutral-500">{emptyText}</p>;
  return (
    <div className="grid grid-cols-3 gap-2" data-testid="first-game-looks">
      {wall.map((c) => {
        const image = usableImageAddress(lookImage(c), location.origin);
        return (
          <button
            key={c.id}
            type="button"
            aria-pressed={picked === c.id}
            aria-label={c.prompt}
            onClick={() => onPick(c)}
            className="aspect-video overflow-hidden rounded-lg border-2 border-transparent bg-neutral-200 aria-pressed:border-neutral-900 dark:bg-neutral-800 dark:aria-pressed:border-white"
          >
            {image ? <img src={image.href} alt="" className="size-full object-cover" /> : null}
          </button>
        );
      })}
    </div>
  );
}
