// The studio's chat column: the transcript of the game's timeline above, the prompt bar
// below, the rewind confirmation, and the bookkeeping that shows a prompt the moment it
// is sent. Everything it does goes through the studio's conversation operations.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { isMediaMode, type RunModeId } from '../agent/runModes';
import type { SendOptions } from '../core/dispatch';
import { useStudioChat, useStudioGame, useStudioGeneration, useStudioUI } from '../StudioProvider';
import { useTimeline } from '../timeline/useTimeline';
import { useAuth } from '../../auth/AuthProvider';
import { displayModeOf, isDeveloperMode } from './displayMode';
import { BuildRatingAsk } from './BuildRatingAsk';
import { FallbackChat } from './FallbackChat';
import { useModes } from './ModePickers';
import { PromptBar, type PromptBarHandle } from './PromptBar';
import { QueueList } from './QueueList';
import { modePlaceholder } from './promptRules';
import { RewindDialog, type PendingRewind } from './RewindDialog';
import { PanelBoundary } from './RowBoundary';
import type { RowActions } from './rowContext';
import { countsAsSent, placeholderMeta, SendBook } from './sendBook';
import { Transcript } from './Transcript';
import { useSendKey } from './usePromptText';

export { SEND_SETTLE_MS, placeholderMeta } from './sendBook';

export interface StudioChatColumnProps {
  lockedRunMode?: RunModeId | null;
  placeholder?: string;
  hideEmptyState?: boolean;
  initialTier?: string | null;
  developerMode?: boolean;
  /** Shows the newest plan in the preview; without it plan rows offer no way there. */
  onOpenPlanView?: () => void;
}

export function StudioChatColumn(props: StudioChatColumnProps) {
  const { t } = useTranslation('studio');
  return (
    <PanelBoundary
      fallback={(reset) => (
        <div className="flex h-full flex-col items-center justify-center gap-2 p-6 text-center" role="alert">
          <h2 className="font-semibold">{t('chat.panelError.title')}</h2>
          <p className="text-sm text-muted-foreground">{t('chat.panelError.body')}</p>
          <button type="button" onClick={reset} className="rounded-md border border-border px-3 py-1 text-sm">
            {t('chat.retry')}
          </button>
        </div>
      )}
    >
      <ChatColumn {...props} />
    </PanelBoundary>
  );
}

function ChatColumn(props: StudioChatColumnProps) {
  const { t } = useTranslation('studio');
  const chat = useStudioChat();
  const gen = useStudioGeneration();
  const ui = useStudioUI();
  const studioGame = useStudioGame();
  const game = studioGame.currentGame;
  const gameId = game?.id ?? null;
  if (gameId === null) {
    return (
      <div className="flex h-full flex-col items-center justify-center p-6" data-testid="chat-skeleton" aria-busy="true">
        <div className="h-10 w-2/3 animate-pulse rounded-xl bg-pill" />
      </div>
    );
  }
  return <GameChat {...props} gameId={gameId} t={t} chat={chat} gen={gen} ui={ui} studioGame={studioGame} />;
}

interface GameChatProps extends StudioChatColumnProps {
  gameId: number;
  t: (key: string, vars?: Record<string, unknown>) => string;
  chat: ReturnType<typeof useStudioChat>;
  gen: ReturnType<typeof useStudioGeneration>;
  ui: ReturnType<typeof useStudioUI>;
  studioGame: ReturnType<typeof useStudioGame>;
}

function GameChat({ gameId, t, chat, gen, ui, studioGame, ...props }: GameChatProps) {
  const game = studioGame.currentGame!;
  const sendPending = chat.isSendingNew || chat.isSendingContinue;
  const running = gen.isGenerating;
  const timeline = useTimeline({ gameId, busy: running || sendPending });
  const [followKey, setFollowKey] = useState(0);
  const follow = () => setFollowKey((k) => k + 1);
  const [pendingRewind, setPendingRewind] = useState<PendingRewind | null>(null);
  const [planApproveSent, setPlanApproveSent] = useState(false);
  const [steerKept, setSteerKept] = useState(false);
  const { user } = useAuth();
  const developerMode = props.developerMode ?? isDeveloperMode(user);
  const bar = useRef<PromptBarHandle | null>(null);
  const sendKey = useSendKey();
  const runningRef = useRef(running);
  runningRef.current = running;

  const book = useMemo(
    () => new SendBook({ store: timeline.store, running: () => runningRef.current, poke: timeline.poke }),
    [timeline.store, timeline.poke],
  );
  useEffect(() => {
    if (running) return;
    book.idle();
    setPlanApproveSent(false);
  }, [running, book]);

  // Other panes fill the prompt through the provider's registered handlers.
  useEffect(() => {
    chat.fillPrompt.current = (text) => bar.current?.fillPrompt(text);
    chat.appendPrompt.current = (text) => bar.current?.appendPrompt(text);
    chat.attachScreenshot.current = (url) => bar.current?.attachScreenshot(url);
    return () => {
      chat.fillPrompt.current = null;
      chat.appendPrompt.current = null;
      chat.attachScreenshot.current = null;
    };
  }, [chat.fillPrompt, chat.appendPrompt, chat.attachScreenshot]);

  const send = useCallback(
    (text: string, options: SendOptions) => {
      setSteerKept(false);
      const nonce = book.open(text, placeholderMeta(options));
      follow();
      setTimeout(() => {
        chat.sendMessage(text, options).then(
          (result) => book.settle(nonce, countsAsSent(result)),
          () => book.settle(nonce, false),
        );
      }, 0);
    },
    [book, chat],
  );

  // With steer-on-send the provider steers; otherwise the message goes straight to the
  // running agent, and a run that no longer takes it leaves the text with the user.
  const steer = useCallback(
    async (text: string, options: SendOptions) => {
      setSteerKept(false);
      const nonce = book.open(text, placeholderMeta(options));
      follow();
      try {
        if (chat.steerOnSend) {
          const result = await chat.sendMessage(text, options);
          book.settle(nonce, countsAsSent(result));
          return result !== 'failed';
        }
        const result = await chat.steerDirect(text, options);
        const sent = result === 'steered' || result === 'dispatched';
        book.settle(nonce, sent);
        if (result === 'kept') setSteerKept(true);
        else if (result === 'failed') toast.error(t('steer.error'));
        return sent;
      } catch {
        book.settle(nonce, false);
        return false;
      }
    },
    [book, chat, t],
  );

  const modes = useModes({
    gameId,
    defaultRunMode: game.default_run_mode ?? null,
    defaultTierId: game.default_tier_id,
    engineKind: game.engine_kind,
    planMode: ui.planMode,
    setPlanMode: ui.setPlanMode,
    lockedRunMode: props.lockedRunMode,
    initialTier: props.initialTier,
  });

  const firstRun = useMemo(() => {
    const first = timeline.snapshot.items.find((i) => i.run);
    return first?.run ?? null;
  }, [timeline.snapshot.items]);

  const canRewind = Boolean(ui.rewindToMessage) && gen.playable && !running && !gen.isCancelling;
  const actions = useMemo<Omit<RowActions, 'newestAnswerKey' | 'newestResultKey' | 'firstRun'>>(
    () => ({
      gameId,
      isGenerating: running,
      canRewind,
      planApproveSent,
      sendKey,
      onRequestRewind: (sessionId) => setPendingRewind({ sessionId }),
      onRequestEditResend: (sessionId, prompt) => setPendingRewind({ sessionId, prompt }),
      onApprovePlan: () => {
        setPlanApproveSent(true);
        void chat.approvePlan();
        timeline.poke();
        follow();
      },
      onPropose: (text) => {
        const nonce = book.open(text, null);
        void chat.sendProposal(text).then(
          (r) => book.settle(nonce, countsAsSent(r)),
          () => book.settle(nonce, false),
        );
      },
      onAnswerQuestion: (answers) => {
        void chat.answerQuestion(answers);
        timeline.poke();
        follow();
      },
      onSelectFeature: (text) => bar.current?.fillPrompt(text),
      onRetryWithoutImages: () => void chat.retryWithoutRejectedImages(),
      onOpenPlanView: props.onOpenPlanView,
    }),
    [gameId, running, canRewind, planApproveSent, sendKey, chat, timeline, book, props.onOpenPlanView],
  );

  const confirmRewind = async (p: PendingRewind) => {
    try {
      if (!(await ui.rewindToMessage(p.sessionId, p.prompt))) throw new Error('rewind refused');
      setPendingRewind(null);
      timeline.reload();
      follow();
      return true;
    } catch {
      toast.error(t('chat.rewind.failed'));
      return false;
    }
  };

  const lockedBy = studioGame.promptLockedBy;
  const placeholder = studioGame.isPromptLocked
    ? lockedBy?.username
      ? t('studio.userBuilding', { username: lockedBy.username })
      : t('studio.someoneBuilding')
    : chat.editingQueueItemId !== null
      ? t('studio.placeholderEditQueued')
      : running || chat.messageQueue.length > 0
        ? t('studio.placeholderFollowUp')
        : (props.placeholder ?? t(modePlaceholder(modes.runMode)));
  const editingItem = chat.messageQueue.find((q) => q.id === chat.editingQueueItemId) ?? null;
  const godotNoSteer = game.engine_kind === 'godot' && !chat.steerOnSend;
  const organizationId = (game.organization as { id?: number } | null | undefined)?.id ?? null;
  const referenceScope = useMemo(() => ({ organizationId, engineKind: game.engine_kind ?? null }), [organizationId, game.engine_kind]);

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="studio-chat-column" data-running={running}>
      {timeline.snapshot.incompatible ? (
        <FallbackChat
          messages={chat.messages}
          followKey={followKey}
          hasMore={chat.hasMoreOlderMessages}
          loadingOlder={chat.isLoadingOlderMessages}
          onLoadOlder={() => void chat.loadOlderMessages()}
          actions={{ ...actions, newestAnswerKey: null, newestResultKey: null, firstRun: null }}
          displayMode={displayModeOf(developerMode)}
        />
      ) : (
        <Transcript
          timeline={timeline}
          followKey={followKey}
          cancelling={gen.isCancelling}
          hideEmptyState={props.hideEmptyState ?? chat.suppressChatEmptyState}
          sendPending={sendPending}
          remixSetup={gen.isRemixSetup}
          firstRun={firstRun}
          actions={actions}
          displayMode={displayModeOf(developerMode)}
        />
      )}
      <BuildRatingAsk gameId={gameId} offer={chat.buildAsk} running={running} />
      {godotNoSteer && chat.messageQueue.length > 0 && (
        <QueueList
          gameId={gameId}
          items={chat.messageQueue}
          paused={chat.queuePaused}
          editingId={chat.editingQueueItemId}
          onRemove={(id) => void chat.removeQueuedMessage(id)}
          onClear={() => void chat.clearQueue()}
          onReorder={(ids) => void chat.reorderQueue(ids)}
          onSetPaused={chat.setQueuePaused}
          onEdit={chat.beginEditQueuedMessage}
        />
      )}
      <PromptBar
        ref={bar}
        gameId={gameId}
        placeholder={placeholder}
        running={running}
        loading={sendPending}
        cancelling={gen.isCancelling}
        remixSetup={gen.isRemixSetup}
        steerOnSend={!godotNoSteer}
        disabled={studioGame.isPromptLocked}
        modes={modes}
        suggestions={chat.suggestions}
        showSuggestions={!running && !sendPending && gen.playable && !isMediaMode(props.lockedRunMode)}
        contextUsage={ui.contextUsage ?? null}
        developerMode={developerMode}
        isCompacting={ui.isCompacting}
        editingQueueItem={editingItem}
        onSubmit={send}
        onCancel={() => void gen.cancelGeneration()}
        onQueueMessage={(text, o) => (godotNoSteer ? void chat.queueMessage(text, o) : send(text, o))}
        onSendNote={godotNoSteer ? (text) => chat.sendNote(text) : undefined}
        onSteer={steer}
        onCancelEdit={chat.cancelEditQueuedMessage}
        onConfirmEdit={(text, o) => chat.confirmEditQueuedMessage(text, o)}
        onCompactNow={() => void ui.compactNow()}
        referenceScope={referenceScope}
        onCaptureConsoleLogs={gen.playable && gen.captureConsoleLogsRef.current ? () => gen.captureConsoleLogsRef.current!() : undefined}
      />
      {steerKept && (
        <p role="status" className="px-3 pb-2 text-xs text-warning" data-testid="steer-kept">
          {t('timelineChat.steer.refused')}
        </p>
      )}
      <RewindDialog pending={pendingRewind} onCancel={() => setPendingRewind(null)} onConfirm={confirmRewind} />
    </div>
  );
}
