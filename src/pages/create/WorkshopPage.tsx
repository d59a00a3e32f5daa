// The create home: describe a new game in one prompt, or pick up one in progress.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { LocalRedirect } from '../../lib/i18n/localRedirect';
import { prefetchRoute } from '../../lib/routePrefetch';
import { continueBuilding, libraryRedirect } from '../../games/rules';
import { useGameCounts, useGameList, useLiveGameUpdates } from '../../games/useGames';
import { localStore, sessionStore, StorageKey } from '../../lib/storage';
import { fetchPlanLinks } from '../../planChat/plansApi';
import { PageMain, PageTitle } from '../../components/pageFrame';
import { ContinueBuilding } from './ContinueBuilding';
import { STORY_COUNT, useWorkshopTexts } from './createTexts';
import { IdeaPills } from './IdeaPills';
import { storyIndex } from './ideas';
import { NewGameComposer, type ComposerHandle, type ComposerSeed } from './NewGameComposer';

function useStoryIndex(): number {
  return useMemo(() => {
    try {
      const index = storyIndex(sessionStore.get(StorageKey.storyBannerVisit), localStore.get(StorageKey.storyBannerLast), STORY_COUNT);
      sessionStore.set(StorageKey.storyBannerVisit, String(index));
      localStore.set(StorageKey.storyBannerLast, String(index));
      return index;
    } catch {
      return 0;
    }
  }, []);
}

/** `?new=1`: focus the composer once it exists (within 60 frames), then drop the key. */
function useFocusOnNew(composer: React.RefObject<ComposerHandle | null>) {
  const location = useLocation();
  const navigate = useNavigate();
  useEffect(() => {
    const params = new URLSearchParams(location.search);
    if (params.get('new') !== '1') return;
    let frames = 0;
    let handle = 0;
    const look = () => {
      if (document.getElementById('new-game-prompt')) {
        window.scrollTo({ top: 0 });
        composer.current?.focus();
        params.delete('new');
        const q = params.toString();
        navigate({ pathname: location.pathname, search: q ? `?${q}` : '', hash: location.hash }, { replace: true, state: location.state });
      } else if (++frames < 60) handle = requestAnimationFrame(look);
    };
    handle = requestAnimationFrame(look);
    return () => cancelAnimationFrame(handle);
  }, [location, navigate, composer]);
}

function Workshop() {
  const t = useWorkshopTexts();
  useLiveGameUpdates();
  const counts = useGameCounts();
  const list = useGameList('all', '');
  const links = useQuery({ queryKey: ['plan-links'], queryFn: fetchPlanLinks, staleTime: 60_000, retry: false });
  const composer = useRef<ComposerHandle>(null);
  const [seed, setSeed] = useState<ComposerSeed | null>(null);
  const story = useStoryIndex();
  useFocusOnNew(composer);
  // Every road from here ends in the studio (or the plan chat): their modules load now,
  // not after the prompt is sent.
  useEffect(() => {
    prefetchRoute('/studio');
    prefetchRoute('/plan/0');
  }, []);
  const hasGames = counts.data ? counts.data.all > 0 : undefined;
  const firstPage = list.data?.pages[0];
  const recent = firstPage && firstPage.kind !== 'plans' ? continueBuilding(firstPage.results) : [];

  return (
    <PageMain className="mx-auto flex w-full max-w-3xl flex-col gap-8 p-6" data-page="WorkshopPage">
      <PageTitle title={t('meta.title')} />
      <section className="flex flex-col items-center gap-4 text-center">
        <h1 className="text-3xl font-semibold">{t('hero.title')}</h1>
        <p className="text-fg-secondary">{t('hero.subtitle')}</p>
        <NewGameComposer ref={composer} seed={seed} readHandoff hasGames={hasGames} menuPlacement="up" />
        <IdeaPills
          surface="create"
          onPick={(pill) => setSeed({ text: pill.prompt, key: `${pill.id}:${Date.now()}`, styleImageSrc: pill.styleImageSrc })}
        />
      </section>
      <ContinueBuilding games={recent} loading={list.isLoading} planIds={links.data} />
      <aside className="rounded-lg bg-pill p-4 text-sm" aria-label={t('story.label')}>
        {t(`story.${story}` as 'story.0')}
      </aside>
    </PageMain>
  );
}

export default function WorkshopPage() {
  const { search } = useLocation();
  const target = libraryRedirect(search);
  if (target) return <LocalRedirect to={target} />;
  return <Workshop />;
}
