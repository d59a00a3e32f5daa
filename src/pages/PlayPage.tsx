// The play page (/play/<ref> and /game/<slug>/play): the public record, its canonical
// address and head tags, and the player shell around the game.
import { useQuery } from '@tanstack/react-query';
import { lazy, Suspense } from 'react';
import { useParams } from 'react-router-dom';
import { isNotFound } from '../lib/api';
import { PlayerHead, publicGameKey, useCanonicalRedirect } from '../player/canonical';
import { usePlayFeatures } from '../player/features';
import { routeReference } from '../player/paths';
import { FailureScreen, Loader, PlayLink } from '../player/PlayerScreens';
import { fetchPublicGame } from '../player/publicGame';
import { usePlayTexts } from '../player/texts';
import { LegacyPlayLayout } from '../player/LegacyPlayLayout';
import { PageTitle } from '../components/pageFrame';

const PlayerShell = lazy(() => import('../player/PlayerShell'));

function BlackLoader() {
  return (
    <div className="fixed inset-0 flex items-center justify-center bg-black">
      <Loader />
    </div>
  );
}

function GameNotFound() {
  const t = usePlayTexts();
  return (
    <main
      className="fixed inset-0 flex flex-col items-center justify-center gap-3 bg-black p-6 text-center text-white"
      data-testid="player-not-found"
    >
      <PageTitle title={`${t('notFound.title')} | Korvel`} robots="noindex, follow" />
      <h1 className="text-xl font-semibold">{t('notFound.title')}</h1>
      <p className="text-white/70">{t('notFound.body')}</p>
      <PlayLink to="/play" className="underline">
        {t('notFound.discover')}
      </PlayLink>
    </main>
  );
}

export default function PlayPage() {
  const params = useParams();
  const ref = routeReference({ slug: params.slug, gameId: params.gameId });
  const features = usePlayFeatures();
  const query = useQuery({
    queryKey: publicGameKey(ref),
    queryFn: () => fetchPublicGame(ref!),
    enabled: ref !== null,
    retry: (count, error) => !isNotFound(error) && count < 1,
    staleTime: 60_000,
  });
  const game = query.data;
  useCanonicalRedirect(game, ref, 'play');

  if (query.isError) {
    if (isNotFound(query.error)) return <GameNotFound />;
    return (
      <div className="fixed inset-0 bg-black">
        <FailureScreen onRetry={() => void query.refetch()} />
      </div>
    );
  }
  if (!game || !features.ready) return <BlackLoader />;
  return (
    <div className="fixed inset-0 bg-black">
      <PageTitle title={game.name ? `${game.name} | Korvel` : 'Korvel'} />
      <PlayerHead game={game} surface="play" routeRef={ref} />
      {features.playerShell ? (
        <Suspense fallback={<BlackLoader />}>
          <PlayerShell game={game} surface="play" />
        </Suspense>
      ) : (
        <LegacyPlayLayout game={game} />
      )}
    </div>
  );
}
