// The game's player chat in the studio's Community place: the same room the players
// see, docked in the page, where the creator reads, answers and turns chat on again.
import { useQuery } from '@tanstack/react-query';
import { lazy, Suspense } from 'react';
import { publicGameKey } from '../../player/canonical';
import { usePlayFeatures } from '../../player/features';
import { fetchPublicGame } from '../../player/publicGame';

const ChatPanel = lazy(() => import('../../gameChat/ChatPanel'));

export function CommunityChat({ gameId }: { gameId: number }) {
  const features = usePlayFeatures();
  const ref = String(gameId);
  const game = useQuery({
    queryKey: publicGameKey(ref),
    queryFn: () => fetchPublicGame(ref),
    enabled: features.gameChat,
    retry: false,
    staleTime: 60_000,
  });
  if (!features.gameChat || game.isLoading) return null;
  return (
    <div className="h-[560px] overflow-hidden rounded-lg border border-neutral-200" data-testid="community-chat">
      <Suspense fallback={null}>
        <ChatPanel game={game.data ?? { public_id: null, name: null }} placement="docked" variant="side" />
      </Suspense>
    </div>
  );
}

/** The same room in the preview's drawer, for a game record the studio already holds. */
export function PreviewGameChat({ game }: { game: { public_id?: unknown; name?: unknown; organization?: unknown } | null }) {
  const room = {
    public_id: typeof game?.public_id === 'string' ? game.public_id : null,
    name: typeof game?.name === 'string' ? game.name : null,
    organization: game?.organization,
  };
  return (
    <Suspense fallback={null}>
      <ChatPanel game={room} placement="drawer" variant="side" hideHeader />
    </Suspense>
  );
}
