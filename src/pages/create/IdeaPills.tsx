// "Need an idea?": four concepts and four example ideas that fill the composer.
import { useQuery } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { Button, SkeletonBlock } from '../../components/kit';
import { fetchConcepts } from './createApi';
import { useWorkshopTexts } from './createTexts';
import { buildPills, type ExampleIdea, type IdeaPill } from './ideas';

export const CONCEPTS_KEY = ['explore-concepts'] as const;

interface Props {
  onPick: (pill: IdeaPill) => void;
  surface?: 'create' | 'home';
  examples?: readonly ExampleIdea[];
  lookStyle?: RegExp;
  leaveOut?: RegExp;
}

export function IdeaPills({ onPick, examples, lookStyle, leaveOut }: Props) {
  const t = useWorkshopTexts();
  const [seed, setSeed] = useState(() => 1 + Math.floor(Math.random() * 1000));
  const [pressed, setPressed] = useState<string | null>(null);
  const concepts = useQuery({ queryKey: CONCEPTS_KEY, queryFn: fetchConcepts, retry: false, staleTime: 10 * 60_000 });
  const pills = useMemo(
    () => buildPills(concepts.data ?? [], seed, { examples, lookStyle, leaveOut }),
    [concepts.data, seed, examples, lookStyle, leaveOut],
  );
  return (
    <section className="flex flex-col gap-2" aria-labelledby="idea-pills-heading">
      <div className="flex items-center gap-3">
        <h2 id="idea-pills-heading" className="text-sm font-semibold">
          {t('ideas.heading')}
        </h2>
        <Button variant="ghost" size="sm" onClick={() => setSeed((s) => s + 1)}>
          {t('ideas.more')}
        </Button>
      </div>
      <div className="flex flex-wrap gap-2" data-testid="idea-pills">
        {concepts.isLoading
          ? Array.from({ length: 8 }, (_, i) => <SkeletonBlock key={i} width="7rem" height="2rem" radius="full" />)
          : pills.map((pill) => (
              <Button
                key={pill.id}
                variant="outline"
                size="sm"
                data-testid="idea-pill"
                aria-pressed={pressed === pill.id}
                className="aria-pressed:border-fg aria-pressed:bg-fg aria-pressed:text-background"
                onClick={() => {
                  setPressed(pill.id);
                  onPick(pill);
                }}
              >
                {pill.image && /^https:\/\//.test(pill.image) ? (
                  <img src={pill.image} alt="" className="h-5 w-5 rounded-full object-cover" />
                ) : null}
                {pill.label}
              </Button>
            ))}
      </div>
    </section>
  );
}
