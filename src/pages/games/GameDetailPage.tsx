// /games/:gameId: one game's record; an id that is not a positive number reads as not found.
import { useParams } from 'react-router-dom';
import { parseRouteId } from '../../games/rules';
import { GameDetailView } from '../../library/allGames/GameDetailView';

export default function GameDetailPage() {
  const { gameId } = useParams();
  return (
    <main data-page="GameDetailPage">
      <GameDetailView key={gameId} gameId={parseRouteId(gameId)} />
    </main>
  );
}
