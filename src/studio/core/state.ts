// Everything the studio holds about one game's conversation, in one store that the
// provider's four contexts read by slices (a slice that did not change renders nothing).
import { createStore, type StoreApi } from 'zustand/vanilla';
import { NO_BUILD, type ShownBuild } from '../agent/builds';
import type { GameError, ErrorKind } from '../agent/gameErrors';
import type {
  ActivityEntry,
  ChatMessage,
  CollaborationStatus,
  GameRecord,
  GenerationStatus,
  QueueItem,
  SteeringNote,
} from '../agent/types';

export interface BuildAskOffer {
  sessionId: string;
  turnKind: 'generation' | 'continuation';
  finishedAt: string;
}

export interface PreviewBuildState {
  status: 'idle' | 'building' | 'ready' | 'error';
  sessionId: string | null;
  versionNumber: number | null;
  jobId: string | null;
  playUrl: string | null;
  buildHash: string | null;
  error: string | null;
}

export const IDLE_PREVIEW: PreviewBuildState = {
  status: 'idle',
  sessionId: null,
  versionNumber: null,
  jobId: null,
  playUrl: null,
  buildHash: null,
  error: null,
};

export interface ErrorBanner {
  message: string;
  errors: GameError[];
  kind: ErrorKind;
}

export interface StudioState {
  game: GameRecord | null;
  gameLoadError: 'server' | 'network' | null;
  messages: ChatMessage[];
  hasMoreOlderMessages: boolean;
  isLoadingOlderMessages: boolean;
  chatFirstItemIndex: number;
  sessionId: string | null;
  claudeSessionId: string | null;
  isGenerating: boolean;
  isRouting: boolean;
  isCancelling: boolean;
  startedRunMode: string | null;
  planMode: boolean;
  generationStatus: GenerationStatus | null;
  queue: QueueItem[];
  queuePaused: boolean;
  editingQueueItemId: number | null;
  steerOnSend: boolean;
  steeringNotes: SteeringNote[];
  steerReceipts: ActivityEntry[];
  windingDown: boolean;
  /** The newest finished build that offers the build rating ask. */
  buildAsk: BuildAskOffer | null;
  collaboration: CollaborationStatus | null;
  build: ShownBuild;
  previewBuild: PreviewBuildState;
  errorBanner: ErrorBanner | null;
  showCrashModal: boolean;
  crashErrors: GameError[];
  isFixing: boolean;
  isCompacting: boolean;
  isSendingNew: boolean;
  isSendingContinue: boolean;
  phaseModalVisible: boolean;
  showTimeline: boolean;
  unbuiltCodeEdits: boolean;
  suppressChatEmptyState: boolean;
}

export const FIRST_ITEM_INDEX = 1_000_000;

export function initialState(): StudioState {
  return {
    game: null,
    gameLoadError: null,
    messages: [],
    hasMoreOlderMessages: false,
    isLoadingOlderMessages: false,
    chatFirstItemIndex: FIRST_ITEM_INDEX,
    sessionId: null,
    claudeSessionId: null,
    isGenerating: false,
    isRouting: false,
    isCancelling: false,
    startedRunMode: null,
    planMode: true,
    generationStatus: null,
    queue: [],
    queuePaused: false,
    editingQueueItemId: null,
    steerOnSend: false,
    steeringNotes: [],
    steerReceipts: [],
    windingDown: false,
    buildAsk: null,
    collaboration: null,
    build: NO_BUILD,
    previewBuild: IDLE_PREVIEW,
    errorBanner: null,
    showCrashModal: false,
    crashErrors: [],
    isFixing: false,
    isCompacting: false,
    isSendingNew: false,
    isSendingContinue: false,
    phaseModalVisible: false,
    showTimeline: false,
    unbuiltCodeEdits: false,
    suppressChatEmptyState: false,
  };
}

export type StudioStore = StoreApi<StudioState>;

export const createStudioStore = (): StudioStore => createStore<StudioState>(() => initialState());

/** Sets only the fields whose values differ, so unchanged slices keep their identity. */
export function patch(store: StudioStore, changes: Partial<StudioState>): void {
  const state = store.getState();
  const differing = Object.entries(changes).filter(([k, v]) => !Object.is(state[k as keyof StudioState], v));
  if (differing.length > 0) store.setState(Object.fromEntries(differing) as Partial<StudioState>);
}

/** Updates the message list through a pure function (no write when it returns the same list). */
export function updateMessages(store: StudioStore, change: (messages: ChatMessage[]) => ChatMessage[]): void {
  const held = store.getState().messages;
  const next = change(held);
  if (next !== held) store.setState({ messages: next });
}
