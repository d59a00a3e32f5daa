// The image fork: a wall of up to twelve looks. A look opens the concept viewer; building
// from it seeds the composer below, and a start uploads the references it holds first.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { SkeletonBlock } from '../../../components/kit';
import { prefersReducedMotion } from '../../../components/kit/overlay/presence';
import { fetchConcepts } from '../../create/createApi';
import { CONCEPTS_KEY } from '../../create/IdeaPills';
import type { Concept } from '../../create/ideas';
import { ConceptComposer, ConceptTile, ConceptViewer, type ComposerSeed, type SubmissionOptions } from '../../explore/ExploreConceptView';
import { conceptPicture, prepareReferences, type PreparedReferences } from '../../explore/conceptReferences';
import { REFERENCE_UPLOADS } from '../../explore/useConceptReferences';

export const WALL_SIZE = 12;
const EAGER_TILES = 8;
/** The viewer stays a moment after "Build game from image" so the press is seen to land. */
export const INSPIRE_CLOSE_MS = 700;

interface Props {
  emptyText: string;
  failedText: string;
  submitting: boolean;
  onStart(text: string, references: PreparedReferences): Promise<void>;
}

function Wall({
  concepts,
  loading,
  emptyText,
  active,
  onSelect,
}: {
  concepts: Concept[];
  loading: boolean;
  emptyText: string;
  active: Concept['id'] | null;
  onSelect(c: Concept): void;
}) {
  if (loading) {
    return (
      <div className="grid grid-cols-3 gap-2" aria-busy="true">
        {Array.from({ length: 6 }, (_, i) => (
          <SkeletonBlock key={i} width="100%" height="6rem" radius="md" />
        ))}
      </div>
    );
  }
  if (concepts.length === 0) return <p className="text-sm text-neutral-500">{emptyText}</p>;
  return (
    <div className="grid grid-cols-3 gap-2" data-testid="first-game-looks">
      {concepts.map((c, i) => (
        <ConceptTile key={c.id} concept={c} active={active === c.id} eager={i < EAGER_TILES} onSelect={onSelect} />
      ))}
    </div>
  );
}

/** Builds the first game's references; a failure is told once and nothing starts. */
async function prepared(options: SubmissionOptions, failedText: string): Promise<PreparedReferences | null> {
  try {
    return await prepareReferences(options, REFERENCE_UPLOADS);
  } catch (error) {
    console.error('First-game image start failed to prepare references', error);
    toast.error(failedText);
    return null;
  }
}

export function ImageStep({ emptyText, failedText, submitting, onStart }: Props) {
  const concepts = useQuery({ queryKey: CONCEPTS_KEY, queryFn: fetchConcepts, retry: false, staleTime: 10 * 60_000 });
  const wall = (concepts.data ?? []).slice(0, WALL_SIZE);
  const [open, setOpen] = useState<Concept['id'] | null>(null);
  const [active, setActive] = useState<Concept['id'] | null>(null);
  const [seed, setSeed] = useState<ComposerSeed | null>(null);
  const [preparing, setPreparing] = useState(false);
  const [revealComposer, setRevealComposer] = useState(0);
  const composer = useRef<HTMLDivElement>(null);
  const closing = useRef<number | undefined>(undefined);
  const seeds = useRef(0);

  useEffect(() => () => window.clearTimeout(closing.current), []);
  useEffect(() => {
    if (revealComposer) composer.current?.scrollIntoView({ block: 'nearest', behavior: prefersReducedMotion() ? 'auto' : 'smooth' });
  }, [revealComposer]);

  const close = () => {
    window.clearTimeout(closing.current);
    setOpen(null);
  };
  const inspire = (c: Concept) => {
    setActive(c.id);
    setSeed({ text: c.prompt, imageSrc: conceptPicture(c), key: `seed-${++seeds.current}`, conceptId: c.id });
    closing.current = window.setTimeout(
      () => {
        setOpen(null);
        setRevealComposer((n) => n + 1);
      },
      prefersReducedMotion() ? 0 : INSPIRE_CLOSE_MS,
    );
  };
  const submit = async (text: string, options: SubmissionOptions) => {
    if (preparing || submitting) return;
    setPreparing(true);
    try {
      const references = await prepared(options, failedText);
      if (references) await onStart(text, references);
    } finally {
      setPreparing(false);
    }
  };

  return (
    <div className="flex flex-col gap-4">
      {open !== null ? (
        <ConceptViewer concepts={wall} initialId={open} onClose={close} onInspire={inspire} />
      ) : (
        <Wall concepts={wall} loading={concepts.isLoading} emptyText={emptyText} active={active} onSelect={(c) => setOpen(c.id)} />
      )}
      <div ref={composer}>
        <ConceptComposer seed={seed} submitting={preparing || submitting} onSubmit={(text, options) => void submit(text, options)} />
      </div>
    </div>
  );
}
