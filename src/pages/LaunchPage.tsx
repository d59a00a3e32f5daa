// The launch page (/launch/<ref>): a game by itself, made to be added to a phone's home
// screen; the player shell on the "launch" surface.
import { useQuery } from '@tanstack/react-query';
import { lazy, Suspense } from 'react';
import { useParams } from 'react-router-dom';
import { isNotFound } from '../lib/api';
import { PageTitle } from '../components/pageFrame';
import { PlayerHead, useCanonicalRedirect } from '../player/canonical';
import { usePlayFeatures } from '../player/features';
import { useLaunchReport } from '../player/launch';
import { LegacyPlayLayout } from '../player/LegacyPlayLayout';
import { routeReference } from '../player/paths';
import { FailureScreen, Loader, PlayLink } from '../player/PlayerScreens';
import { fetchPublicGame } from '../player/publicGame';
import { usePlayTexts } from '../player/texts';

const PlayerShell = lazy(() => import('../player/PlayerShell'));

function BlackLoader() {
  return (
    <div className="fixed inset-0 flex items-center justify-center bg-black">
      <Loader />
    </div>
  );
}

export default function LaunchPage() {
  const t = usePlayTexts();
  const { gameId } = useParams();
  const ref = routeReference({ gameId });
  const features = usePlayFeatures();
  const query = useQuery({
    queryKey: ['launch-game', ref],
    queryFn: () => fetchPublicGame(ref!),
    enabled: ref !== null,
  });
  const game = query.data;
  useCanonicalRedirect(game, ref, 'launch');
  useLaunchReport(game);

  if (query.isError) {
    if (isNotFound(query.error)) {
      return (
        <main
          className="fixed inset-0 flex flex-col items-center justify-center gap-3 bg-black p-6 text-center text-white"
          data-testid="player-not-found"
        >
          <PageTitle title={`${t('notFound.title')} | Korvel`} robots="noindex, follow" />
          <h1 className="text-xl font-semibold">{t('notFound.title')}</h1>
          <PlayLink to="/" className="underline">
            Korvel
          </PlayLink>
        </main>
      );
    }
    return (
      <div className="fixed inset-0 bg-black">
        <FailureScreen onRetry={() => void query.refetch()} />
      </div>
    );
  }
  if (!game || !features.ready) return <BlackLoader />;
  return (
    <div className="fixed inset-0 bg-black" data-testid="launch-page">
      <PageTitle title={game.name ? `${game.name} - Play on Korvel` : 'Korvel'} />
      <PlayerHead game={game} surface="launch" routeRef={ref} />
      {features.playerShell ? (
        <Suspense fallback={<BlackLoader />}>
          <PlayerShell game={game} surface="launch" />
        </Suspense>
      ) : (
        <LegacyPlayLayout game={game} />
      )}
    </div>
  );
}
