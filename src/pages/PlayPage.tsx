// The play page (/play/<ref> and /game/<slug>/play): the public record, its canonical
// address and head tags, and the player shell around the game.
import { useQuery } from '@tanstack/react-query';
import { useParams } from 'react-router-dom';
import { isNotFound } from '../lib/api';
import { publicGameKey, useCanonicalRedirect } from '../player/canonical';
import { usePlayFeatures } from '../player/features';
import { routeReference } from '../player/paths';
import { BlackLoader, PlayedGame, PlayLoadFailure, PlayNotFound } from '../player/PlayPageParts';
import { PlayLink } from '../player/PlayerScreens';
import { fetchPublicGame } from '../player/publicGame';
import { usePlayTexts } from '../player/texts';

function GameNotFound() {
  const t = usePlayTexts();
  return (
    <PlayNotFound>
      <p className="text-white/70">{t('notFound.body')}</p>
      <PlayLink to="/play" className="underline">
        {t('notFound.discover')}
      </PlayLink>
    </PlayNotFound>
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
    return <PlayLoadFailure onRetry={() => void query.refetch()} />;
  }
  if (!game || !features.ready) return <BlackLoader />;
  return (
    <PlayedGame
      game={game}
      surface="play"
      routeRef={ref}
      title={game.name ? `${game.name} | Korvel` : 'Korvel'}
      playerShell={features.playerShell}
    />
  );
}
