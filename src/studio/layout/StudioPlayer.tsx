// Play from the studio. The game's play page is an ordinary navigation (history back
// returns to the studio); with unsaved editor work the page must not unload, so the
// game opens in the full-screen player over the studio instead, or in a new tab when
// the player shell is switched off.
import { lazy, Suspense, useCallback } from 'react';
import { useLocaleNavigate } from '../../lib/i18n/useLocaleNavigate';
import { useOptionalSync } from '../../lib/sync/SyncProvider';
import { usePlayFeatures } from '../../player/features';
import { playPath } from '../../player/paths';
import { Loader } from '../../player/PlayerScreens';
import type { PublicGame } from '../../player/publicGame';
import type { GameRecord } from '../agent/types';
import { useStudioGeneration } from '../StudioProvider';
import { useStudioLayout } from './layoutState';

const PlayerShell = lazy(() => import('../../player/PlayerShell'));

/** What the player needs of the studio's own game record. */
export function studioPlayRecord(game: GameRecord): PublicGame {
  return { ...(game as PublicGame), id: game.id, name: game.name ?? null };
}

export type PlayChoice = { kind: 'navigate'; path: string } | { kind: 'overlay' } | { kind: 'tab'; path: string };

/** Where the studio's Play goes for this game and this state of the editor. */
export function playChoice(game: GameRecord, unsavedWork: boolean, playerShell: boolean): PlayChoice {
  const path = playPath(studioPlayRecord(game));
  if (!unsavedWork) return { kind: 'navigate', path };
  return playerShell ? { kind: 'overlay' } : { kind: 'tab', path };
}

export function useStudioPlay(game: GameRecord | null) {
  const navigate = useLocaleNavigate();
  const sync = useOptionalSync();
  const features = usePlayFeatures();
  // The layout's flag: the preview under the player is silenced while it is open.
  const { playerOpen: overlay, setPlayerOpen: setOverlay } = useStudioLayout();
  const play = useCallback(() => {
    if (!game) return;
    const choice = playChoice(game, sync?.anyDirty ?? false, features.playerShell);
    if (choice.kind === 'overlay') setOverlay(true);
    else if (choice.kind === 'tab') window.open(choice.path, '_blank', 'noopener,noreferrer');
    else void navigate(choice.path);
  }, [game, sync?.anyDirty, features.playerShell, navigate, setOverlay]);
  return { play, overlay, closeOverlay: useCallback(() => setOverlay(false), [setOverlay]) };
}

/** The full-screen player over the studio; closes back to the studio it covers. */
export function StudioPlayerOverlay({ game, onClose }: { game: GameRecord; onClose: () => void }) {
  const { gameUrl } = useStudioGeneration();
  const black = (
    <div className="flex size-full items-center justify-center">
      <Loader />
    </div>
  );
  return (
    <div className="theme-dark fixed inset-0 z-50 bg-black" data-testid="studio-player">
      {gameUrl ? (
        <Suspense fallback={black}>
          <PlayerShell game={studioPlayRecord(game)} surface="studio" src={gameUrl} onClose={onClose} />
        </Suspense>
      ) : (
        black
      )}
    </div>
  );
}
