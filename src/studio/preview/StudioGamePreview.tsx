// The game preview bound to the studio: the shown build and its offer, the shared
// sound setting silenced whenever the game is out of sight, and the captures the chat
// attaches.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { SideDrawer } from '../../components/kit/overlay/SideDrawer';
import { usePlayFeatures } from '../../player/features';
import { DesktopGamePanel } from '../../player/PlayerScreens';
import { audioStore, effectiveVolume, useAudio } from '../../player/audio';
import { offerText } from '../agent/builds';
import { useStudioChat, useStudioGame, useStudioGeneration, useStudioUI } from '../StudioProvider';
import { useStudioLayout } from '../layout/layoutState';
import { useAgentText, useStudioText } from '../layout/texts';
import { PreviewGameChat } from '../communityChat/CommunityChat';
import { GAME_CHAT_DRAWER, gameChatOffered, PREVIEW_HEADER_PX, type GameChatFields } from './gameChat';
import { frameVolume, previewSilenced } from './frameAddress';
import { GamePreview, type GamePreviewHandle } from './GamePreview';
import { StudioPreviewPrompt, usePromptBarSetting } from './prompt/StudioPreviewPrompt';

export function StudioGamePreview({
  phone,
  manageOpen,
  onReload,
  overlay,
}: {
  phone: boolean;
  manageOpen: boolean;
  onReload: () => void;
  overlay?: ReactNode;
}) {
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

  const offer = useMemo(
    () => (gen.pendingGameUrl ? offerText(gen.pendingBuildNote, t) : null),
    [gen.pendingGameUrl, gen.pendingBuildNote, t],
  );
  const apply = () => {
    gen.applyPendingGameUrl();
    layout.bumpRefresh();
  };
  const sending = chat.isSendingNew || chat.isSendingContinue;
  const promptBar = usePromptBarSetting();
  const rebuilding = currentGame?.appearance_rebuild_pending === true;
  const tx = useStudioText();
  const features = usePlayFeatures();
  const chatOffered = gameChatOffered(features.gameChat, currentGame as GameChatFields | null);
  const [chatOpen, setChatOpen] = useState(false);
  // Leaving the game tab (or the offer going away) closes the drawer; another game mounts a new preview.
  const chatShown = chatOpen && chatOffered && layout.previewTab === 'game' && !manageOpen;
  useEffect(() => {
    if (!chatShown && chatOpen) setChatOpen(false);
  }, [chatShown, chatOpen]);
  const promptHidden =
    chatShown ||
    phone ||
    !layout.chatCollapsed ||
    !currentGame ||
    manageOpen ||
    layout.previewTab !== 'game' ||
    layout.playerOpen ||
    isPromptLocked ||
    !!gen.pendingGameUrl ||
    rebuilding ||
    !promptBar;

  if (currentGame?.platform_tier === 'desktop') {
    return (
      <DesktopGamePanel
        name={currentGame.name ?? ''}
        poster={(currentGame.title_poster_url as string | null | undefined) ?? null}
        studioHref={null}
      />
    );
  }

  return (
    <>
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
        chat={chatOffered ? { open: chatShown, unread: false, onToggle: () => setChatOpen(!chatShown) } : undefined}
      />
      <SideDrawer
        open={chatShown}
        onClose={() => setChatOpen(false)}
        mode="non-blocking"
        container="inline"
        offsetTop={PREVIEW_HEADER_PX}
        title={tx('preview.gameChat', 'Game chat')}
        defaultWidth={GAME_CHAT_DRAWER.defaultWidth}
        minWidth={GAME_CHAT_DRAWER.minWidth}
        maxWidth={GAME_CHAT_DRAWER.maxWidth}
        storageKey={GAME_CHAT_DRAWER.storageKey}
        resizable
        onResizingChange={layout.setResizing}
        phone="sheet"
        sheetHeight="tall"
      >
        <PreviewGameChat game={currentGame as GameChatFields | null} />
      </SideDrawer>
    </>
  );
}
