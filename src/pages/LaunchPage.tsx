// The launch page (/launch/<ref>): a game by itself, made to be added to a phone's home
// screen; the player shell on the "launch" surface.
import { useQuery } from '@tanstack/react-query';
import { useParams } from 'react-router-dom';
import { isNotFound } from '../lib/api';
import { useCanonicalRedirect } from '../player/canonical';
import { usePlayFeatures } from '../player/features';
import { useLaunchReport } from '../player/launch';
import { routeReference } from '../player/paths';
import { BlackLoader, PlayedGame, PlayLoadFailure, PlayNotFound } from '../player/PlayPageParts';
import { PlayLink } from '../player/PlayerScreens';
import { fetchPublicGame } from '../player/publicGame';

export default function LaunchPage() {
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
        <PlayNotFound>
          <PlayLink to="/" className="underline">
            Korvel
          </PlayLink>
        </PlayNotFound>
      );
    }
    return <PlayLoadFailure onRetry={() => void query.refetch()} />;
  }
  if (!game || !features.ready) return <BlackLoader />;
  return (
    <PlayedGame
      game={game}
      surface="launch"
      routeRef={ref}
      title={game.name ? `${game.name} - Play on Korvel` : 'Korvel'}
      playerShell={features.playerShell}
      testId="launch-page"
    />
  );
}
