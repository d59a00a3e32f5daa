// /my-games/all: the plain list of every game of the user.
import { AllGamesView } from '../../library/allGames/AllGamesView';

export default function AllGamesPage() {
  return (
    <main data-page="AllGamesPage">
      <AllGamesView />
    </main>
  );
}
