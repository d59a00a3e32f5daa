// The play page's older layout, kept while the player shell is switched off: the game
// full-bleed in its frame, with no controls around it.
import { useMemo, useRef } from 'react';
import { useLocation } from 'react-router-dom';
import { useAuth } from '../auth/AuthProvider';
import { GameFrame } from './GameFrame';
import { NotReadyScreen } from './PlayerScreens';
import { PLAYER_ALLOW, PLAYER_SANDBOX, shellSource } from './playUrl';
import type { PublicGame } from './publicGame';
import { usePlayTexts } from './texts';
import { usePlayTracking } from './tracking/usePlayTracking';

export const LEGACY_SANDBOX = PLAYER_SANDBOX.replace(' allow-popups-to-escape-sandbox', '');

export function LegacyPlayLayout({ game }: { game: PublicGame }) {
  const t = usePlayTexts();
  const { user, isAuthenticated } = useAuth();
  const { search } = useLocation();
  const frameRef = useRef<HTMLIFrameElement | null>(null);
  const source = useMemo(() => shellSource(game, 'play', undefined, window.location.href), [game, search]);
  usePlayTracking(game.id, game.status === 'completed' || source !== null, {
    surface: 'play',
    isOwner: Boolean(user?.username) && user?.username === game.user,
    gameName: game.name,
    gamePublicId: game.public_id,
    game,
    signedIn: isAuthenticated,
    frameRef,
  });
  if (!source) return <NotReadyScreen />;
  return (
    <GameFrame
      frameRef={frameRef}
      gameId={game.id}
      playGameId={game.public_id ?? null}
      liveRelease={game}
      src={source}
      title={t('frame.title', { name: game.name ?? '' })}
      className="absolute inset-0 h-full w-full border-0 bg-black"
      sandbox={LEGACY_SANDBOX}
      allow={PLAYER_ALLOW}
      allowFullScreen
    />
  );
}
