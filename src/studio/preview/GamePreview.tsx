// The current build of the game in a frame, with its header, its loading and failure
// states, the new-build offer and the sound kept in step with the user's volume.
import { forwardRef, useCallback, useEffect, useImperativeHandle, useRef, useState, type ReactNode, type RefObject } from 'react';
import { GameFrame } from '../../player/GameFrame';
import { PLAYER_ALLOW, PREVIEW_SANDBOX } from '../../player/playUrl';
import { postToGame } from '../../player/protocol/messages';
import { useFullscreen } from '../../player/useFullscreen';
import { useStudioText } from '../layout/texts';
import { captureConsoleLogs, captureScreenshot } from './capture';
import { frameAddress, nextRemount } from './frameAddress';
import { PreviewHeader } from './PreviewHeader';
import { Banner, FailureView, LoadingCover, NewBuildBanner, Standby } from './PreviewStates';

export interface GamePreviewHandle {
  captureScreenshot(): Promise<string | null>;
  captureConsoleLogs(): Promise<string | null>;
  getIframeRef(): RefObject<HTMLIFrameElement | null>;
}

export interface GamePreviewProps {
  gameUrl: string | null;
  gameId: number | null;
  playGameId?: string | null;
  isGenerating: boolean;
  runMode?: string | null;
  compacting?: boolean;
  disableIframeInteraction?: boolean;
  refreshKey: number;
  handleRefresh: () => void;
  handleExpand?: () => void;
  expandLabel?: string;
  onOpenPlayPage?: () => void;
  canOpenPlayPage?: boolean;
  /** The effective volume (0 to 1) the frame should play at; 0 silences it. */
  volume: number;
  isMuted: boolean;
  onVolumeChange: (volume: number) => void;
  onToggleMute: () => void;
  pendingOffer?: string | null;
  onApplyPendingGameUrl?: () => void;
  onDismissPendingGameUrl?: () => void;
  appearanceRebuildPending?: boolean;
  onScreenshotCaptured?: (dataUrl: string) => void;
  disableScreenshot?: boolean;
  screenshotsAttached?: number;
  overlay?: ReactNode;
  posterUrl?: string | null;
  gameName?: string | null;
  frameRef?: RefObject<HTMLIFrameElement | null>;
  /** The sound level the header shows (the user's own volume, not the silenced one). */
  shownVolume?: number;
  /** The game chat toggle of the header. */
  chat?: { open: boolean; unread: boolean; onToggle: () => void };
  buildLink?: ReactNode;
}

/** Remount counter n for the build address: counts changes from one address to another. */
function useRemountCounter(gameUrl: string | null): number {
  const track = useRef({ url: gameUrl, n: 0 });
  if (track.current.url !== gameUrl) track.current = { url: gameUrl, n: nextRemount(track.current.url, gameUrl, track.current.n) };
  return track.current.n;
}

export const GamePreview = forwardRef<GamePreviewHandle, GamePreviewProps>(function GamePreview(props, ref) {
  const tx = useStudioText();
  const ownRef = useRef<HTMLIFrameElement | null>(null);
  const frameRef = props.frameRef ?? ownRef;
  const boxRef = useRef<HTMLDivElement | null>(null);
  const remount = useRemountCounter(props.gameUrl);
  const src = frameAddress(props.gameUrl, remount, props.refreshKey);
  const [loadedFor, setLoadedFor] = useState<string | null>(null);
  const [failedFor, setFailedFor] = useState<string | null>(null);
  const [capturing, setCapturing] = useState(false);
  const { isFullscreen, toggle } = useFullscreenToggle(boxRef);
  const loaded = src !== null && loadedFor === src;
  const failed = src !== null && failedFor === src;

  const sendSound = useCallback(() => {
    const v = Math.max(0, Math.min(1, props.volume));
    postToGame(frameRef.current, { type: 'set-muted', muted: v <= 0 }, window.location.href);
    postToGame(frameRef.current, { type: 'set-volume', volume: v }, window.location.href);
  }, [frameRef, props.volume]);
  useEffect(() => {
    if (loaded) sendSound();
  }, [loaded, sendSound, remount, props.refreshKey]);

  // A detached frame stops its game.
  useEffect(() => {
    const frame = frameRef.current;
    return () => {
      requestAnimationFrame(() => {
        if (frame && !frame.isConnected) frame.src = 'about:blank';
      });
    };
  }, [frameRef, remount]);

  useImperativeHandle(
    ref,
    () => ({
      captureScreenshot: () => captureScreenshot(frameRef.current),
      captureConsoleLogs: () => captureConsoleLogs(frameRef.current),
      getIframeRef: () => frameRef,
    }),
    [frameRef],
  );

  const takeScreenshot = async () => {
    setCapturing(true);
    try {
      const shot = await captureScreenshot(frameRef.current);
      if (shot) props.onScreenshotCaptured?.(shot);
    } finally {
      setCapturing(false);
    }
  };

  return (
    <div ref={boxRef} className="flex h-full min-h-0 flex-col bg-black" data-testid="game-preview">
      <PreviewHeader
        isGenerating={props.isGenerating}
        rebuilding={props.appearanceRebuildPending === true}
        compacting={props.compacting === true}
        runMode={props.runMode}
        volume={props.shownVolume ?? props.volume}
        muted={props.isMuted}
        onVolumeChange={props.onVolumeChange}
        onToggleMute={props.onToggleMute}
        playable={loaded}
        screenshotsAttached={props.screenshotsAttached ?? 0}
        screenshotBlocked={props.disableScreenshot === true}
        capturing={capturing}
        onScreenshot={() => void takeScreenshot()}
        onReload={props.handleRefresh}
        expandLabel={props.expandLabel}
        onExpand={props.handleExpand}
        canOpenPlayPage={props.canOpenPlayPage === true}
        onOpenPlayPage={props.onOpenPlayPage}
        fullscreen={isFullscreen}
        onToggleFullscreen={toggle}
        chat={props.chat}
        buildLink={props.buildLink}
      />
      <div className="relative min-h-0 flex-1">
        {src === null ? (
          <Standby isGenerating={props.isGenerating} runMode={props.runMode} />
        ) : failed ? (
          <FailureView onRetry={() => setFailedFor(null)} />
        ) : (
          <>
            <GameFrame
              gameId={props.gameId}
              playGameId={props.playGameId ?? null}
              studio
              frameRef={frameRef}
              frameKey={remount}
              src={src}
              title={tx('preview.frameTitle', 'Game preview')}
              data-testid="preview-frame"
              sandbox={PREVIEW_SANDBOX}
              allow={PLAYER_ALLOW}
              className={`absolute inset-0 size-full border-0 transition-opacity ${loaded ? 'opacity-100' : 'opacity-0'} ${props.disableIframeInteraction ? 'pointer-events-none' : ''}`}
              onLoad={() => setLoadedFor(src)}
              onError={() => setFailedFor(src)}
            />
            {!loaded ? <LoadingCover gameName={props.gameName} posterUrl={props.posterUrl} /> : null}
          </>
        )}
        {props.pendingOffer ? (
          <NewBuildBanner
            text={props.pendingOffer}
            onApply={() => props.onApplyPendingGameUrl?.()}
            onDismiss={() => props.onDismissPendingGameUrl?.()}
          />
        ) : props.appearanceRebuildPending ? (
          <Banner testId="rebuild-banner" busy>
            {tx('preview.rebuilding', 'Rebuilding with your new appearance settings…')}
          </Banner>
        ) : null}
        {props.overlay}
      </div>
    </div>
  );
});

function useFullscreenToggle(target: RefObject<HTMLDivElement | null>) {
  const fs = useFullscreen(target);
  return { isFullscreen: fs.isFullscreen, toggle: fs.toggleFullscreen };
}
