// The app-host page (/app-host/<ref>): a game inside the maker's mobile application,
// the frame alone on black, linked to the application by its bridge.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useParams } from 'react-router-dom';
import { api, apiPath, seg } from '../lib/api';
import { PageTitle } from '../components/pageFrame';
import { useAuth } from '../auth/AuthProvider';
import { GameFrame } from '../player/GameFrame';
import { Loader } from '../player/PlayerScreens';
import { PLAYER_ALLOW, PLAYER_SANDBOX, playUrlOf } from '../player/playUrl';
import { fetchPublicGame, type PublicGame } from '../player/publicGame';
import { usePlayTexts } from '../player/texts';
import { usePlayTracking } from '../player/tracking/usePlayTracking';
import { useAppHost, useGameToApp } from '../player/useAppHost';

export const FIRST_BUILD_POLL_MS = 4000;

export default function AppHostPage() {
  const t = usePlayTexts();
  const { gameId } = useParams();
  const { isAuthenticated } = useAuth();
  const host = useAppHost();
  const waitsForStart = host.inApp && gameId === 'preload';
  const ref = waitsForStart ? (host.start?.gameId ?? null) : (gameId ?? null);
  const studio = host.start?.studio === true;
  const studioBuild = studio && host.start?.running === true && ref !== null && /^[0-9]+$/.test(ref);
  const ready = host.sessionSettled && ref !== null;

  const record = useQuery({
    queryKey: ['app-host-game', ref, studio],
    queryFn: () => fetchPublicGame(ref!),
    enabled: ready,
  });
  // A studio build still running: its studio record until it has a play address.
  const build = useQuery({
    queryKey: ['app-host-build', ref],
    queryFn: () => api.get<PublicGame>(apiPath`/games/${seg.id(ref)}/`),
    enabled: ready && studioBuild,
    refetchInterval: (q) => (q.state.data && playUrlOf(q.state.data) ? false : FIRST_BUILD_POLL_MS),
  });
  const game = record.data;
  const source = useMemo(() => {
    const fromBuild = studioBuild && build.data ? playUrlOf(build.data) : null;
    return fromBuild ?? (game ? playUrlOf(game) : null);
  }, [studioBuild, build.data, game]);

  const frameRef = useRef<HTMLIFrameElement | null>(null);
  const [loaded, setLoaded] = useState(false);
  useGameToApp(host.bridge, frameRef, source, loaded);

  const loading = !ready || record.isLoading || (studioBuild && !build.data);
  const missing = ref !== null && !loading && !source;
  useEffect(() => {
    if (!missing || !host.bridge) return;
    host.bridge.send('host-error', { code: 'game_missing' });
    const previous = host.bridge.handlers.reconnect;
    host.bridge.handlers.reconnect = () => host.bridge?.send('host-error', { code: 'game_missing' });
    return () => {
      if (host.bridge) host.bridge.handlers.reconnect = previous;
    };
  }, [missing, host.bridge]);

  const isPublic = game?.is_public === true || game?.visibility === 'published';
  usePlayTracking(game?.id ?? null, host.inApp && isPublic && source !== null, {
    surface: 'play',
    isOwner: false,
    gameName: game?.name,
    gamePublicId: game?.public_id,
    game,
    entrySurface: host.start?.surface ?? 'app',
    signedIn: isAuthenticated,
    frameRef,
  });

  return (
    <main className="fixed inset-0 bg-black pb-[env(safe-area-inset-bottom)] pt-[env(safe-area-inset-top)]" data-testid="app-host">
      <PageTitle title={game?.name || 'Korvel'} robots="noindex, nofollow" />
      {source && (
        <GameFrame
          frameRef={frameRef}
          gameId={game?.id ?? null}
          playGameId={game?.public_id ?? null}
          studio={studio}
          liveRelease={game ?? null}
          refuseSignIn
          src={source}
          title={t('frame.title', { name: game?.name ?? '' })}
          className="h-full w-full border-0 bg-black"
          sandbox={PLAYER_SANDBOX}
          allow={PLAYER_ALLOW}
          allowFullScreen
          onLoad={() => setLoaded(true)}
        />
      )}
      {missing ? (
        <p className="absolute inset-0 flex items-center justify-center p-6 text-center text-white/80">{t('appHost.unavailable')}</p>
      ) : (
        (!source || !loaded) && (
          <div className="absolute inset-0 flex items-center justify-center bg-black">
            <Loader />
          </div>
        )
      )}
    </main>
  );
}
