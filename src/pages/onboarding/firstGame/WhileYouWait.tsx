// Below the running build: the product's stories, one at a time, turning every nine
// seconds (held still for reduced motion), with dots to pick one.
import { useEffect, useState } from 'react';
import { prefersReducedMotion } from '../../../components/kit/overlay/presence';
import { useOnboardingTexts, type OnboardingTextKey } from '../onboardingTexts';

const STORIES = ['vision', 'assets', 'publish', 'monetize', 'community'] as const;
export const STORY_MS = 9000;

export function WhileYouWait({ title }: { title: string }) {
  const o = useOnboardingTexts();
  const [index, setIndex] = useState(0);
  // Picking a story starts its full turn again.
  useEffect(() => {
    if (prefersReducedMotion()) return;
    const timer = setTimeout(() => setIndex((i) => (i + 1) % STORIES.length), STORY_MS);
    return () => clearTimeout(timer);
  }, [index]);
  const story = STORIES[index];
  return (
    <section
      className="flex flex-col gap-2 rounded-xl bg-neutral-50 p-4 dark:bg-neutral-900"
      data-testid="first-game-wait"
      data-story={story}
    >
      <h2 className="text-xs font-semibold uppercase tracking-wide text-neutral-500">{title}</h2>
      <p className="font-medium">{o(`spotlight.${story}.title` as OnboardingTextKey)}</p>
      <p className="text-sm text-neutral-600 dark:text-neutral-400">{o(`spotlight.${story}.body` as OnboardingTextKey)}</p>
      <div className="flex gap-2">
        {STORIES.map((s, i) => (
          <button
            key={s}
            type="button"
            aria-label={o(`spotlight.${s}.title` as OnboardingTextKey)}
            aria-current={i === index}
            onClick={() => setIndex(i)}
            className={`size-2 rounded-full ${i === index ? 'bg-neutral-900 dark:bg-white' : 'bg-neutral-300 dark:bg-neutral-700'}`}
          />
        ))}
      </div>
    </section>
  );
}
