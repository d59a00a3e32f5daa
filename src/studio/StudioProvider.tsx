// StudioProvider: one game's conversation with the agent, kept current by the studio
// poll and handed to the studio page through four contexts. Each context reads only
// its slices of the store, so an answer that changed nothing renders nothing.
import { createContext, useContext, useEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from 'react';
import { useLocation, useParams } from 'react-router-dom';
import { toast } from 'sonner';
import { useStore } from 'zustand';
import { useShallow } from 'zustand/react/shallow';
import { useAuth } from '../auth/AuthProvider';
import { notifyBuildFinished } from '../lib/desktop/desktopShell';
import { funnelId, funnelStep, productEvent, startFunnel } from '../lib/telemetry';
import { isCoarsePointer } from '../lib/coarsePointer';
import { useLocaleNavigate } from '../lib/i18n/useLocaleNavigate';
import { useTranslation } from 'react-i18next';
import { localStore, sessionStore } from '../lib/storage/safeStorage';
import { cloudBuildHash, DEFAULT_ENGINE_ORIGIN, PLAY_DOMAIN } from './agent/builds';
import { activeRunMode } from './agent/runModes';
import { contextUsageOf } from './agent/runCard';
import { englishAgentT, type AgentT } from './agent/texts';
import type { StudioPorts, StudioUser } from './core/context';
import { cancelPendingCreation, confirmPlatformTier, takeHandoff, type PendingCreation } from './core/handoff';
import type { SendOptions } from './core/dispatch';
import { createStudioCore, type StudioActions, type StudioCore } from './core/studioCore';
import type { StudioState } from './core/state';

export interface StudioProviderProps {
  children: ReactNode;
  gameId?: number | string | null;
  initialPrompt?: string;
  initialRunSource?: string;
  initialConceptId?: string;
  initialStyleReferenceUrls?: string[];
  initialOmniReferenceUrl?: string | null;
  initialAssetIds?: number[];
  initialPlanFirst?: boolean;
  initialRunMode?: string;
  initialTier?: string;
  templateActivityLog?: unknown[];
  askBeforeEveryBuild?: boolean;
}

type Pick2<K extends keyof StudioState> = Pick<StudioState, K>;
type Registered<T> = RefObject<T | null>;

const CHAT_KEYS = [
  'messages',
  'hasMoreOlderMessages',
  'isLoadingOlderMessages',
  'chatFirstItemIndex',
  'isRouting',
  'queue',
  'queuePaused',
  'editingQueueItemId',
  'steeringNotes',
  'steerOnSend',
  'windingDown',
  'steerReceipts',
  'buildAsk',
  'isSendingNew',
  'isSendingContinue',
  'suppressChatEmptyState',
  'game',
] as const;
const GENERATION_KEYS = [
  'generationStatus',
  'isGenerating',
  'isCancelling',
  'sessionId',
  'claudeSessionId',
  'build',
  'startedRunMode',
  'game',
] as const;
const UI_KEYS = [
  'planMode',
  'showCrashModal',
  'crashErrors',
  'isFixing',
  'errorBanner',
  'phaseModalVisible',
  'showTimeline',
  'unbuiltCodeEdits',
  'isCompacting',
  'previewBuild',
  'isGenerating',
  'sessionId',
  'messages',
] as const;
const GAME_KEYS = ['game', 'gameLoadError', 'collaboration'] as const;

const pick =
  <K extends keyof StudioState>(keys: readonly K[]) =>
  (s: StudioState) =>
    Object.fromEntries(keys.map((k) => [k, s[k]])) as Pick2<K>;

function useChatValue(core: StudioCore, refs: ChatRefs) {
  const s = useStore(core.store, useShallow(pick(CHAT_KEYS)));
  const a = core.actions;
  return useMemo(
    () => ({
      messages: s.messages,
      loadOlderMessages: a.loadOlderMessages,
      hasMoreOlderMessages: s.hasMoreOlderMessages,
      isLoadingOlderMessages: s.isLoadingOlderMessages,
      chatFirstItemIndex: s.chatFirstItemIndex,
      sendMessage: a.sendMessage,
      approvePlan: a.approvePlan,
      answerQuestion: a.answerQuestion,
      sendProposal: a.sendProposal,
      isRouting: s.isRouting,
      retryWithoutRejectedImages: a.retryWithoutRejectedImages,
      ...refs,
      messageQueue: s.queue,
      queuePaused: s.queuePaused,
      queueMessage: a.queueMessage,
      removeQueuedMessage: a.removeQueuedMessage,
      clearQueue: a.clearQueue,
      reorderQueue: a.reorderQueue,
      setQueuePaused: a.setQueuePaused,
      editingQueueItemId: s.editingQueueItemId,
      beginEditQueuedMessage: a.beginEditQueuedMessage,
      cancelEditQueuedMessage: a.cancelEditQueuedMessage,
      confirmEditQueuedMessage: a.confirmEditQueuedMessage,
      steeringNotes: s.steeringNotes,
      sendNote: a.sendNote,
      steerMessage: a.steerMessage,
      steerDirect: a.steerDirect,
      steerOnSend: s.steerOnSend,
      windDown: a.windDown,
      requestBuild: a.requestBuild,
      windingDown: s.windingDown,
      steerReceipts: s.steerReceipts,
      buildAsk: s.buildAsk,
      suggestions: (s.game?.next_features ?? []).slice(0, 5),
      isSendingNew: s.isSendingNew,
      isSendingContinue: s.isSendingContinue,
      suppressChatEmptyState: s.suppressChatEmptyState,
      setSuppressChatEmptyState: a.setSuppressChatEmptyState,
    }),
    [s, a, refs],
  );
}

function useGenerationValue(core: StudioCore, refs: GenerationRefs) {
  const s = useStore(core.store, useShallow(pick(GENERATION_KEYS)));
  const a = core.actions;
  return useMemo(() => {
    const { build, game } = s;
    const hash = cloudBuildHash(game, build);
    return {
      generationStatus: s.generationStatus,
      isGenerating: s.isGenerating,
      activeRunMode: activeRunMode(
        s.isGenerating,
        s.generationStatus?.active ? s.generationStatus.run_mode : null,
        s.startedRunMode,
        game?.default_run_mode,
      ),
      cancelGeneration: a.cancelGeneration,
      isCancelling: s.isCancelling,
      isRemixSetup: s.isGenerating && (s.sessionId ?? '').startsWith('remix-'),
      sessionId: s.sessionId,
      claudeSessionId: s.claudeSessionId,
      gameUrl: build.gameUrl,
      playable: build.playable,
      ...refs,
      projectTemplate: s.generationStatus?.project_template ?? null,
      restoredFromColdTier: s.generationStatus?.restored_from_cold_tier === true,
      pendingGameUrl: build.pendingGameUrl,
      pendingBuildNote: build.pendingBuildNote,
      applyPendingGameUrl: a.applyPendingGameUrl,
      dismissPendingGameUrl: a.dismissPendingGameUrl,
      reloadLatestBuild: a.reloadLatestBuild,
      cloudBuildHash: hash,
    };
  }, [s, a, refs]);
}

function useUIValue(core: StudioCore, pending: PendingValue) {
  const s = useStore(core.store, useShallow(pick(UI_KEYS)));
  const a = core.actions;
  return useMemo(() => {
    const cards = s.messages;
    let compactRunning = false;
    if (s.isGenerating && s.sessionId) {
      compactRunning = cards.some(
        (m) => m.message_type === 'generation' && m.session_id === s.sessionId && m.metadata?.action === 'compact',
      );
    }
    return {
      planMode: s.planMode,
      setPlanMode: a.setPlanMode,
      setMode: a.setMode,
      showCrashModal: s.showCrashModal,
      setShowCrashModal: a.setShowCrashModal,
      crashErrors: s.crashErrors,
      isFixing: s.isFixing,
      handleFixCrash: a.handleFixCrash,
      errorBanner: s.errorBanner,
      dismissErrorBanner: a.dismissErrorBanner,
      fixErrorBanner: a.fixErrorBanner,
      phaseModalVisible: s.phaseModalVisible,
      dismissPhaseModal: a.dismissPhaseModal,
      showTimeline: s.showTimeline,
      setShowTimeline: a.setShowTimeline,
      handleRevert: a.handleRevert,
      rewindToMessage: a.rewindToMessage,
      previewBuild: s.previewBuild,
      openPreviewBuild: a.openPreviewBuild,
      closePreviewBuild: a.closePreviewBuild,
      unbuiltCodeEdits: s.unbuiltCodeEdits,
      markCodeEditSaved: a.markCodeEditSaved,
      clearCodeEditDirty: a.clearCodeEditDirty,
      contextUsage: contextUsageOf(cards),
      compactNow: a.compactNow,
      isCompacting: s.isCompacting,
      compactRunning,
      ...pending,
    };
  }, [s, a, pending]);
}

function useGameValue(core: StudioCore, userId: number | null, leave: () => void) {
  const s = useStore(core.store, useShallow(pick(GAME_KEYS)));
  const a = core.actions;
  return useMemo(() => {
    const lockedBy = s.collaboration?.prompt_locked_by ?? null;
    return {
      currentGame: s.game,
      gameLoadError: s.gameLoadError,
      retryGameLoad: a.retryGameLoad,
      handleBackToDashboard: leave,
      collaborationStatus: s.collaboration,
      isPromptLocked: lockedBy !== null && lockedBy.id !== userId,
      promptLockedBy: lockedBy,
      isCollaborative: (s.collaboration?.collaborators?.length ?? 0) > 0,
    };
  }, [s, a, userId, leave]);
}

interface ChatRefs {
  fillPrompt: Registered<(text: string) => void>;
  appendPrompt: Registered<(text: string) => void>;
  attachScreenshot: Registered<(url: string) => void>;
}
interface GenerationRefs {
  captureScreenshotRef: Registered<() => Promise<string | null>>;
  captureConsoleLogsRef: Registered<() => Promise<string>>;
  /** The preview registers its frame so that only its own messages count. */
  previewFrameRef: Registered<HTMLIFrameElement>;
}
interface PendingValue {
  pendingCreation: PendingCreation | null;
  confirmPlatformTier: (tier: 'web' | 'desktop') => void;
  cancelPendingCreation: () => void;
}

export type StudioChatValue = ReturnType<typeof useChatValue>;
export type StudioGenerationValue = ReturnType<typeof useGenerationValue>;
export type StudioUIValue = ReturnType<typeof useUIValue>;
export type StudioGameValue = ReturnType<typeof useGameValue>;

const ChatContext = createContext<StudioChatValue | null>(null);
const GenerationContext = createContext<StudioGenerationValue | null>(null);
const UIContext = createContext<StudioUIValue | null>(null);
const GameContext = createContext<StudioGameValue | null>(null);

function required<T>(value: T | null, name: string): T {
  if (value === null) throw new Error(`${name} must be used within StudioProvider`);
  return value;
}

export const useStudioChat = () => required(useContext(ChatContext), 'useStudioChat');
export const useStudioGeneration = () => required(useContext(GenerationContext), 'useStudioGeneration');
export const useStudioUI = () => required(useContext(UIContext), 'useStudioUI');
export const useStudioGame = () => required(useContext(GameContext), 'useStudioGame');
export const useOptionalStudioChat = () => useContext(ChatContext) ?? undefined;
export const useOptionalStudioGame = () => useContext(GameContext) ?? undefined;
export function useStudio() {
  return { ...useStudioChat(), ...useStudioGeneration(), ...useStudioUI(), ...useStudioGame() };
}

const isPlayHostOrigin = (origin: string) => {
  try {
    const host = new URL(origin).hostname;
    return new RegExp(`^play(-[a-z0-9]+)?\\.${PLAY_DOMAIN.replace(/\./g, '\\.')}$`, 'i').test(host);
  } catch {
    return false;
  }
};

function parseGameId(value: unknown): number | null {
  const text = typeof value === 'number' ? String(value) : typeof value === 'string' ? value : '';
  return /^[0-9]{1,15}$/.test(text) ? Number(text) : null;
}

export function StudioProvider(props: StudioProviderProps) {
  const params = useParams();
  const gameId = parseGameId(props.gameId ?? params.gameId);
  const { user, api, sessionEndedFor } = useAuth();
  const { t: translate, ready, i18n } = useTranslation('studio', { useSuspense: false });
  const t: AgentT = (key, vars) => {
    const base = key.replace(/_(one|other)$/, '');
    if (!ready) return englishAgentT(key, vars);
    const plural = base !== key && vars?.count !== undefined;
    return translate(plural ? base : key, { ...vars, defaultValue: englishAgentT(key, vars) });
  };
  const navigate = useLocaleNavigate();
  const location = useLocation();

  const live = useRef({ t, navigate, user, language: i18n.language });
  live.current = { t, navigate, user, language: i18n.language };

  const [core, setCore] = useState<StudioCore | null>(null);
  const [pendingCreation, setPendingCreation] = useState<PendingCreation | null>(null);
  // Whose studio this is. A session the server ended keeps its user here: the page stays
  // under the sign-in dialog (its guard), and a new core would reload the game without a
  // key and leave for the play page.
  const owner = user?.id ?? sessionEndedFor ?? null;

  const frameRef = useRef<HTMLIFrameElement | null>(null);
  const chatRefs = useMemo<ChatRefs>(
    () => ({ fillPrompt: { current: null }, appendPrompt: { current: null }, attachScreenshot: { current: null } }),
    [],
  );
  const genRefs = useMemo<GenerationRefs>(
    () => ({ captureScreenshotRef: { current: null }, captureConsoleLogsRef: { current: null }, previewFrameRef: frameRef }),
    [],
  );

  useEffect(() => {
    const visibility = (listener: () => void) => {
      const on = () => document.visibilityState === 'visible' && listener();
      document.addEventListener('visibilitychange', on);
      return () => document.removeEventListener('visibilitychange', on);
    };
    const ports: StudioPorts = {
      api,
      t: (key, vars) => live.current.t(key, vars),
      user: () => (live.current.user as StudioUser | null) ?? null,
      navigate: (path, options) => void live.current.navigate(path, options),
      notifyBuildFinished: (args) => void notifyBuildFinished(args),
      toast: (kind, text) => (kind === 'error' ? toast.error(text) : toast.warning(text)),
      emit: (name, detail) => window.dispatchEvent(new CustomEvent(name, { detail })),
      local: localStore,
      session: sessionStore,
      log: console,
      now: () => Date.now(),
      hidden: () => document.visibilityState === 'hidden',
      onVisible: visibility,
      askBeforeEveryBuild: props.askBeforeEveryBuild ?? false,
      defaultEngineOrigin: DEFAULT_ENGINE_ORIGIN,
      track: productEvent,
      captureScreenshot: () => genRefs.captureScreenshotRef.current?.() ?? null,
      language: () => live.current.language,
      random: Math.random,
      funnel: { start: () => startFunnel(), step: (name, extra) => funnelStep(name, extra), id: funnelId },
      touchDevice: isCoarsePointer,
    };
    const created = createStudioCore(ports, gameId, {
      templateActivityLog: props.templateActivityLog,
      isPlayHostOrigin,
      development: import.meta.env.DEV,
    });
    created.start(() => {
      const frame = frameRef.current;
      if (!frame?.contentWindow) return null;
      let origin: string | null = null;
      try {
        origin = new URL(frame.src).origin;
      } catch {
        origin = null;
      }
      return { window: frame.contentWindow, origin };
    });
    setCore(created);
    return () => created.stop();
    // One core per game and user; the other props only matter at start.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [gameId, owner, api]);

  // The new-game hand-off: one pending creation per history entry, confirmed at once.
  useEffect(() => {
    if (!core || gameId !== null) return;
    const options: SendOptions = {
      styleReferenceUrls: props.initialStyleReferenceUrls,
      omniReferenceUrl: props.initialOmniReferenceUrl,
      assetIds: props.initialAssetIds,
      planFirst: props.initialPlanFirst,
      runMode: props.initialRunMode,
      tier: props.initialTier,
      runSource: props.initialRunSource,
      conceptId: props.initialConceptId,
    };
    const pending = takeHandoff(core.core, props.initialPrompt, options, location.key ?? null);
    if (!pending) return;
    setPendingCreation(pending);
    confirmPlatformTier(core.core, pending, 'web');
    setPendingCreation(null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [core]);

  const pendingValue = useMemo<PendingValue>(
    () => ({
      pendingCreation,
      confirmPlatformTier: (tier) => {
        if (core && pendingCreation) confirmPlatformTier(core.core, pendingCreation, tier);
        setPendingCreation(null);
      },
      cancelPendingCreation: () => {
        if (core) cancelPendingCreation(core.core, pendingCreation);
        setPendingCreation(null);
      },
    }),
    [core, pendingCreation],
  );

  if (!core) return null;
  return (
    <StudioContexts core={core} chatRefs={chatRefs} genRefs={genRefs} pending={pendingValue} userId={user?.id ?? null}>
      {props.children}
    </StudioContexts>
  );
}

function StudioContexts({
  core,
  chatRefs,
  genRefs,
  pending,
  userId,
  children,
}: {
  core: StudioCore;
  chatRefs: ChatRefs;
  genRefs: GenerationRefs;
  pending: PendingValue;
  userId: number | null;
  children: ReactNode;
}) {
  const navigate = useLocaleNavigate();
  const leave = useMemo(() => () => void navigate('/home', { replace: true }), [navigate]);
  const chat = useChatValue(core, chatRefs);
  const generation = useGenerationValue(core, genRefs);
  const ui = useUIValue(core, pending);
  const game = useGameValue(core, userId, leave);
  return (
    <GameContext.Provider value={game}>
      <GenerationContext.Provider value={generation}>
        <UIContext.Provider value={ui}>
          <ChatContext.Provider value={chat}>{children}</ChatContext.Provider>
        </UIContext.Provider>
      </GenerationContext.Provider>
    </GameContext.Provider>
  );
}

export type { StudioActions };
