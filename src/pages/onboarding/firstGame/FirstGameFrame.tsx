// The finished first game, playing in the studio's game frame: a sandboxed frame on the
// game's own origin whose messages the frame host checks by window and origin.
import { useEffect, useState } from 'react';
import { api, apiPath, seg } from '../../../lib/api';
import { GameFrame } from '../../../player/GameFrame';
import { buildAllowList, PLAYER_SANDBOX, playUrlOf, type PlayableGame } from '../../../player/playUrl';
import { useStudioText } from '../../../studio/layout/texts';
import { frameAddress } from '../../../studio/preview/frameAddress';

type GameRecord = PlayableGame & { id?: number; name?: string | null; public_id?: string | null };

const FIRST_GAME_ALLOW = buildAllowList('autoplay; fullscreen; gamepad; pointer-lock');

/** The game record, or undefined while it loads and null when it could not be read. */
function useGameRecord(gameId: number): GameRecord | null | undefined {
  const [record, setRecord] = useState<{ id: number; game: GameRecord | null } | null>(null);
  useEffect(() => {
    let live = true;
    api.get<GameRecord>(apiPath`/games/${seg.id(gameId)}/`).then(
      (game) => live && setRecord({ id: gameId, game }),
      () => live && setRecord({ id: gameId, game: null }),
    );
    return () => {
      live = false;
    };
  }, [gameId]);
  return record?.id === gameId ? record.game : undefined;
}

export function FirstGameFrame({ gameId, loadingText }: { gameId: number; loadingText: string }) {
  const tx = useStudioText();
  const game = useGameRecord(gameId);
  const src = game ? frameAddress(playUrlOf(game), 0, 0) : null;
  return (
    <div className="relative aspect-video w-full overflow-hidden rounded-xl bg-black" data-testid="first-game-frame">
      {game === undefined ? <p className="absolute inset-0 grid place-items-center text-sm text-neutral-300">{loadingText}</p> : null}
      {src ? (
        <GameFrame
          gameId={gameId}
          playGameId={game?.public_id ?? null}
          studio
          src={src}
          title={tx('preview.frameTitle', 'Game preview')}
          sandbox={PLAYER_SANDBOX}
          allow={FIRST_GAME_ALLOW}
          allowFullScreen
          className="absolute inset-0 size-full border-0"
        />
      ) : null}
    </div>
  );
}
