// The player: a game full-bleed in its sandboxed frame, with the loading veil, the
// not-ready and failure screens, sound, fullscreen, prompts and panels around it.
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useLocation } from 'react-router-dom';
import { toast } from 'sonner';
import { useAuth } from '../auth/AuthProvider';
import { useChatRoomPresence } from '../gameChat/useChatRoom';
import { SITE_ORIGIN, SITE_DOMAINS } from '../lib/config/buildSettings';
import { siteOriginAbove } from '../lib/config/siteDomains';
import { audioStore, effectiveVolume, useAudio } from './audio';
import { GameFrame, useGameReady } from './GameFrame';
import { buildIdOf } from './protocol/bootstrap';
import { postToGame } from './protocol/messages';
import { playPath, shareAddress, storePath } from './paths';
import { usePlayFeatures } from './features';
import { usePlayingNow } from './presence';
import { reportGame, usePlayerSocial, type AuthMode } from './social';
import { PLAYER_ALLOW, PLAYER_SANDBOX, shellSource } from './playUrl';
import {
  PlayerPresenceContext,
  PlayerShellContext,
  TRACKED_SURFACES,
  type PanelId,
  type PlayerLinks,
  type PlayerShellValue,
  type Surface,
} from './playerContext';
import { PlayerPanel, PlayerRail, SHOWN_PANELS } from './PlayerPanels';
import { DesktopGamePanel, FailureScreen, LoadingVeil, NotReadyScreen, RotatePrompt, TouchPrompt, usePhone } from './PlayerScreens';
import type { PublicGame } from './publicGame';
import { usePlayTracking } from './tracking/usePlayTracking';
import { usePlayTexts } from './texts';
import { exitFullscreen, fullscreenElement, useFullscreen } from './useFullscreen';

const AuthPromptModal = lazy(() => import('../auth/AuthPromptModal').then((m) => ({ default: m.AuthPromptModal })));

// The player module's public surface, for the pages that host a game.
export { PLAYER_ALLOW, PLAYER_SANDBOX } from './playUrl';
export { GAME_READY_MESSAGE } from './protocol/messages';
export { useGameReady } from './GameFrame';
export { captureGameScreenshot, downscaleToJpeg, requestGameScreenshot } from './screenshot';
export { usePlayerShell, usePlayerPresence } from './playerContext';
export { consumePlayIntent, rememberPlayIntent } from './metadata';

export interface PlayerShellProps {
  game: PublicGame;
  surface: Surface;
  src?: string;
  onClose?: () => void;
  ownerPrompt?: ReactNode;
  className?: string;
}

/** The site origin for links on a game's own address; the configured origin when the host lies under no site domain. */
export function vanitySiteOrigin(
  loc: Pick<Location, 'protocol' | 'hostname' | 'port'>,
  domains: readonly string[] = SITE_DOMAINS,
  fallback = SITE_ORIGIN,
): string {
  return siteOriginAbove(loc, domains) ?? fallback;
}

function playerLinks(game: PublicGame, surface: Surface, signedIn: boolean): PlayerLinks {
  const prefix = surface === 'vanity' ? vanitySiteOrigin(window.location) : '';
  const store = storePath(game);
  return {
    home: `${prefix}${signedIn ? '/home' : '/'}`,
    discover: `${prefix}/play`,
    yourGames: signedIn ? `${prefix}/library` : null,
    profile: game.user ? `${prefix}/u/${encodeURIComponent(game.user)}` : null,
    store: surface === 'vanity' ? (game.storefront_url ?? (store ? `${prefix}${store}` : null)) : (store ?? game.storefront_url ?? null),
    fullPage: surface === 'preview' ? playPath(game) : null,
  };
}

function usePointerLocked(): boolean {
  const [locked, setLocked] = useState(false);
  useEffect(() => {
    const onChange = () => setLocked(document.pointerLockElement !== null);
    document.addEventListener('pointerlockchange', onChange);
    return () => document.removeEventListener('pointerlockchange', onChange);
  }, []);
  return locked;
}

function usePanels(frameRef: React.RefObject<HTMLIFrameElement | null>) {
  const [state, setState] = useState<{ id: PanelId; anchor: HTMLElement | null } | null>(null);
  const focusGame = useCallback(() => {
    frameRef.current?.focus();
    try {
      frameRef.current?.contentWindow?.focus();
    } catch {
      // a frame that went away
    }
  }, [frameRef]);
  const close = useCallback(
    ({ refocusGame = true }: { refocusGame?: boolean } = {}) => {
      setState(null);
      if (refocusGame) focusGame();
    },
    [focusGame],
  );
  const toggle = useCallback((id: PanelId, anchor: HTMLElement | null = null) => {
    setState((s) => (s?.id === id ? null : { id, anchor }));
  }, []);
  const show = useCallback((id: PanelId) => {
    if (SHOWN_PANELS.has(id)) setState({ id, anchor: null });
  }, []);
  return { open: state?.id ?? null, anchor: state?.anchor ?? null, toggle, close, show, focusGame };
}

export default function PlayerShell({ game, surface, src, onClose, ownerPrompt, className }: PlayerShellProps) {
  const t = usePlayTexts();
  const { user, isAuthenticated, loading: authLoading } = useAuth();
  const { search } = useLocation();
  const rootRef = useRef<HTMLDivElement>(null);
  const frameRef = useRef<HTMLIFrameElement | null>(null);
  const [frameKey, setFrameKey] = useState(0);
  const [loaded, setLoaded] = useState(false);
  const [failed, setFailed] = useState(false);
  const audio = useAudio();
  const isPhone = usePhone();
  const pointerLocked = usePointerLocked();
  const { open, anchor, toggle, close, show, focusGame } = usePanels(frameRef);
  const view = useFullscreen(rootRef);

  // The page query is read from the router so a rewrite of the address does not remount.
  const source = useMemo(() => shellSource(game, surface, src, window.location.href), [game, surface, src, search]);
  const ready = useGameReady(frameRef, frameKey);
  const veilUp = source !== null && !failed && !loaded && !ready;
  const isOwner = surface === 'studio' || (Boolean(user?.username) && user?.username === game.user);
  const name = game.name ?? '';
  const buildId = useMemo(() => buildIdOf(source), [source]);
  const features = usePlayFeatures();

  // Sign-in and sharing leave fullscreen first: their dialogs live outside the player.
  const [authMode, setAuthMode] = useState<AuthMode | null>(null);
  const requestAuth = useCallback((mode: AuthMode) => {
    if (fullscreenElement()) void exitFullscreen().catch(() => {});
    setAuthMode(mode);
  }, []);
  const share = useCallback(() => {
    if (fullscreenElement()) void exitFullscreen().catch(() => {});
    const address = shareAddress(game);
    void (
      navigator.clipboard?.writeText(address).then(
        () => toast(t('share.copied')),
        () => toast.error(t('share.failed')),
      ) ?? toast.error(t('share.failed'))
    );
  }, [game, t]);
  const social = usePlayerSocial({
    game,
    isAuthenticated,
    isOwner,
    gameChatOn: features.gameChat,
    profileWanted: open === 'card' || (isPhone && open === 'menu'),
    requestAuth,
    openPanel: show,
  });
  // The room's socket brings the live playing-now count and the unread mark.
  const chat = useChatRoomPresence(social.chatAvailable ? (game.public_id ?? null) : null, {
    enabled: !authLoading,
    viewerId: user?.id ?? null,
  });
  const playingNow = usePlayingNow(game.public_id, game.playing_now, chat.playingNow);
  const chatUnread = chat.unread;
  const presence = useMemo(() => ({ playingNow, chatUnread }), [playingNow, chatUnread]);

  usePlayTracking(game.id, TRACKED_SURFACES.has(surface) && source !== null, {
    surface: surface === 'play' ? 'play' : 'launch',
    isOwner,
    gameName: game.name,
    gamePublicId: game.public_id,
    game,
    signedIn: isAuthenticated,
    frameRef,
  });

  // Sound follows the setting; the game hears it when the veil lifts and on every change.
  const effective = effectiveVolume(audio);
  useEffect(() => {
    if (veilUp || !source) return;
    const frame = frameRef.current;
    postToGame(frame, { type: 'set-muted', muted: effective === 0 }, window.location.href);
    postToGame(frame, { type: 'set-volume', volume: effective }, window.location.href);
  }, [effective, veilUp, source, frameKey]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      if (open) close();
      else if (surface === 'preview' && onClose && !document.querySelector('[role="dialog"][aria-modal="true"]')) onClose();
    };
    // The window loses focus to the game: an open panel closes (on hover devices only
    // when the pointer is over the game).
    const onBlur = () => {
      if (!open || document.activeElement !== frameRef.current) return;
      const hover = window.matchMedia?.('(hover: hover)').matches;
      if (!hover || frameRef.current?.matches(':hover')) close({ refocusGame: false });
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('blur', onBlur);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('blur', onBlur);
    };
  }, [open, close, surface, onClose]);

  const retry = () => {
    setFailed(false);
    setLoaded(false);
    setFrameKey((k) => k + 1);
  };

  const value: PlayerShellValue = {
    game,
    surface,
    isPhone,
    isAuthenticated,
    isOwner,
    primaryAction:
      surface === 'studio' && onClose ? { kind: 'back', onClick: onClose } : isOwner ? { kind: 'edit', href: `/studio/${game.id}` } : null,
    social,
    panels: { open, anchor, toggle, close },
    audio: { volume: audio.volume, muted: audio.muted, setVolume: audioStore.setVolume, toggleMute: audioStore.toggleMute },
    view,
    links: playerLinks(game, surface, isAuthenticated),
    focusGame,
    overlayOpen: open !== null,
    pointerLocked,
    share,
    requestAuth,
    reportGame: (reason, details) => reportGame(game, reason, details),
    buildId,
    onClose,
  };

  const gameKey = String(game.id ?? 'any');
  let stage: ReactNode;
  if (game.platform_tier === 'desktop') {
    stage = <DesktopGamePanel name={name} poster={null} studioHref={isOwner ? `/studio/${game.id}` : null} />;
  } else if (!source) {
    stage = <NotReadyScreen />;
  } else {
    stage = (
      <>
        <GameFrame
          frameKey={frameKey}
          frameRef={frameRef}
          gameId={game.id}
          playGameId={game.public_id ?? null}
          studio={surface === 'studio'}
          liveRelease={game}
          src={source}
          title={t('frame.title', { name })}
          className="absolute inset-0 h-full w-full border-0 bg-black"
          sandbox={PLAYER_SANDBOX}
          allow={PLAYER_ALLOW}
          allowFullScreen
          onLoad={() => setLoaded(true)}
          onError={() => setFailed(true)}
        />
        {veilUp && <LoadingVeil name={name} />}
        {failed && <FailureScreen onRetry={retry} />}
      </>
    );
  }

  return (
    <PlayerShellContext.Provider value={value}>
      <PlayerPresenceContext.Provider value={presence}>
        <div ref={rootRef} className={`relative h-full w-full overflow-hidden bg-black ${className ?? ''}`} data-player-surface={surface}>
          {stage}
          {source && surface !== 'studio' && <TouchPrompt gameKey={gameKey} touchControls={game.touch_controls} />}
          {source && <RotatePrompt gameKey={gameKey} orientation={game.orientation} />}
          {surface === 'studio' && ownerPrompt}
          <PlayerRail />
          <PlayerPanel />
          {authMode && (
            <Suspense fallback={null}>
              <AuthPromptModal
                open
                initialMode={authMode}
                onClose={() => setAuthMode(null)}
                returnHere
                onSignedIn={() => setAuthMode(null)}
              />
            </Suspense>
          )}
        </div>
      </PlayerPresenceContext.Provider>
    </PlayerShellContext.Provider>
  );
}
