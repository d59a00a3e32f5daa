// The game preview bound to the studio: the shown build and its offer, the shared
// sound setting silenced whenever the game is out of sight, and the captures the chat
// attaches.
import { useEffect, useMemo, useRef, type ReactNode } from 'react';
import { audioStore, effectiveVolume, useAudio } from '../../player/audio';
import { offerText } from '../agent/builds';
import { useStudioChat, useStudioGame, useStudioGeneration, useStudioUI } from '../StudioProvider';
import { useStudioLayout } from '../layout/layoutState';
import { useAgentText } from '../layout/texts';
import { frameVolume, previewSilenced } from './frameAddress';
import { GamePreview, type GamePreviewHandle } from './GamePreview';
import { StudioPreviewPrompt, usePromptBarSetting } from './prompt/StudioPreviewPrompt';

export function StudioGamePreview({ phone, manageOpen, onReload, overlay }: { phone: boolean; manageOpen: boolean; onReload: () => void; overlay?: ReactNode }) {
  const t = useAgentText();
  const layout = useStudioLayout();
  const gen = useStudioGeneration();
  const { currentGame, isPromptLocked } = useStudioGame();
  const { isCompacting } = useStudioUI();
  const chat = useStudioChat();
  const audio = useAudio();
  const handle = useRef<GamePreviewHandle | null>(null);
  const silenced = previewSilenced({ tab: layout.previewTab, phone, phoneTab: layout.phoneTab, playerOpen: layout.playerOpen, manageOpen });
  const volume = frameVolume(effectiveVolume(audio), silenced);

  const { captureScreenshotRef, captureConsoleLogsRef } = gen;
  useEffect(() => {
    captureScreenshotRef.current = () => handle.current?.captureScreenshot() ?? Promise.resolve(null);
    captureConsoleLogsRef.current = async () => (await handle.current?.captureConsoleLogs()) ?? '';
    return () => {
      captureScreenshotRef.current = null;
      captureConsoleLogsRef.current = null;
    };
  }, [captureScreenshotRef, captureConsoleLogsRef]);

  const offer = useMemo(() => (gen.pendingGameUrl ? offerText(gen.pendingBuildNote, t) : null), [gen.pendingGameUrl, gen.pendingBuildNote, t]);
  const apply = () => {
    gen.applyPendingGameUrl();
    layout.bumpRefresh();
  };
  const sending = chat.isSendingNew || chat.isSendingContinue;
  const promptBar = usePromptBarSetting();
  const rebuilding = currentGame?.appearance_rebuild_pending === true;
  const promptHidden =
    phone || !layout.chatCollapsed || !currentGame || manageOpen || layout.previewTab !== 'game' || layout.playerOpen || isPromptLocked || !!gen.pendingGameUrl || rebuilding || !promptBar;

  return (
    <GamePreview
      ref={handle}
      gameUrl={gen.gameUrl}
      gameId={currentGame?.id ?? null}
      playGameId={(currentGame?.public_id as string | undefined) ?? null}
      isGenerating={gen.isGenerating}
      runMode={gen.activeRunMode}
      compacting={isCompacting}
      disableIframeInteraction={layout.resizing}
      refreshKey={layout.refreshKey}
      handleRefresh={onReload}
      volume={volume}
      shownVolume={audio.volume}
      isMuted={audio.muted}
      onVolumeChange={(v) => (v <= 0 ? audioStore.setMuted(true) : audioStore.setVolume(v))}
      onToggleMute={() => audioStore.toggleMute()}
      pendingOffer={offer}
      onApplyPendingGameUrl={apply}
      onDismissPendingGameUrl={gen.dismissPendingGameUrl}
      appearanceRebuildPending={rebuilding}
      onScreenshotCaptured={(url) => chat.attachScreenshot.current?.(url)}
      disableScreenshot={sending || isPromptLocked}
      gameName={currentGame?.name ?? null}
      frameRef={gen.previewFrameRef}
      overlay={
        <>
          {overlay}
          <StudioPreviewPrompt hidden={promptHidden} />
        </>
      }
    />
  );
}
