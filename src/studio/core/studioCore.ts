// One game's studio outside React: loading the game and its history, the studio poll
// and the heartbeat, and every action the provider hands to the page.
import { contractBreaches } from '../agent/activity';
import { cloudBuildHash, offerBuild as offerBuildPure, showBuild } from '../agent/builds';
import { acceptFrameMessage, classifyReport, isCrash, reportErrors, type GameError } from '../agent/gameErrors';
import { mergeServerMessages, newestServerStamp, prependOlder, toChatMessage } from '../agent/messages';
import { startPollLoop } from '../agent/pollLoop';
import { mergeQueue, mergeSteering, nextActivityCursor, pollDelay, sameCollaboration } from '../agent/pollState';
import { createQueueOps, type QueueOptions } from '../agent/queue';
import type { GameRecord, PollAnswer } from '../agent/types';
import * as builds from './builds';
import { takePrefetchedGame } from './gamePrefetch';
import { newBook, type Core, type StudioPorts } from './context';
import * as dispatch from './dispatch';
import { handleRefusedImages } from './dispatchFailures';
import * as lifecycle from './lifecycle';
import { createStudioStore, FIRST_ITEM_INDEX, patch, updateMessages } from './state';
import * as steer from './steer';
import { setRunMode, studioApi } from './studioApi';
import { watchAppearanceRebuild } from './appearanceRebuild';
import { playTemplate } from './templatePlayback';

const HEARTBEAT_MS = 30_000;
const REPORT_SETTLE_MS = 500;

export interface StudioStart {
  templateActivityLog?: unknown[];
  isPlayHostOrigin(origin: string): boolean;
  development: boolean;
}

export function createStudioCore(ports: StudioPorts, gameId: number | null, start: StudioStart) {
  const store = createStudioStore();
  const timers = new Set<ReturnType<typeof setTimeout>>();
  let disposed = false;
  const core: Core = {
    store,
    ports,
    gameId,
    api: gameId === null ? null : studioApi(ports.api, gameId),
    book: newBook(),
    queue: null,
    later(fn, ms) {
      const id = setTimeout(() => {
        timers.delete(id);
        if (!disposed) fn();
      }, ms);
      timers.add(id);
      return id;
    },
    disposed: () => disposed,
  };
  if (core.api) {
    const api = core.api;
    core.queue = createQueueOps({
      api: api.queue,
      update: (change) => {
        const held = store.getState().queue;
        const next = change(held);
        if (next !== held) store.setState({ queue: next });
      },
      user: (() => {
        const u = ports.user();
        return u ? { id: u.id, username: u.username, profile_picture: null } : null;
      })(),
      onCreateFailed: (error, text, options) => {
        if (handleRefusedImages(core, error, text, options)) return;
      },
      log: ports.log.error,
      now: ports.now,
    });
  }

  // ---- game load -------------------------------------------------------------------
  let templatePlayed = false;
  async function loadGame(): Promise<void> {
    if (!core.api || store.getState().game || store.getState().gameLoadError) return;
    let game: GameRecord;
    try {
      game = await (takePrefetchedGame<GameRecord>(gameId!) ?? core.api.game());
    } catch (error) {
      if (disposed) return;
      const status = (error as { response?: { status?: number } })?.response?.status;
      if (status === 401 || status === 403 || status === 404) {
        ports.navigate(`/play/${gameId}`, { replace: true });
        return;
      }
      patch(store, { gameLoadError: status ? 'server' : 'network' });
      return;
    }
    if (disposed) return;
    const user = ports.user();
    const changes: Parameters<typeof patch>[1] = {
      game,
      claudeSessionId: game.claude_session_id ?? null,
      planMode: user?.experiments?.orchestration === true ? false : game.plan_first !== false,
    };
    if (game.download_url && !start.templateActivityLog) changes.build = showBuild(store.getState().build, game.download_url);
    const template = start.templateActivityLog && !templatePlayed ? start.templateActivityLog : null;
    const held = store.getState().messages;
    if (held.length === 0 && !template) {
      if (game.chat_messages && game.chat_messages.length > 0) {
        changes.messages = game.chat_messages.map(toChatMessage);
        changes.hasMoreOlderMessages = game.chat_messages_has_more === true;
        changes.chatFirstItemIndex = FIRST_ITEM_INDEX;
      } else if (game.prompt) {
        changes.messages = [
          { role: 'user', content: game.prompt, timestamp: game.created_at ?? new Date(ports.now()).toISOString(), message_type: 'text' },
        ];
      }
    }
    if (game.status === 'processing' && game.engine_session_id) {
      changes.sessionId = game.engine_session_id;
      changes.isGenerating = true;
    } else if (game.status === 'awaiting_approval') {
      changes.sessionId = game.engine_session_id ?? null;
    }
    patch(store, changes);
    if (template) {
      templatePlayed = true;
      playTemplate(core, game, template);
    }
    heartbeat();
    core.book.messagesSince = newestServerStamp(store.getState().messages);
    ensureGameType(game);
    phaseNotice(game);
  }

  const typedOnce = new Set<number>();
  function ensureGameType(game: GameRecord) {
    if (!core.api || game.game_type || typedOnce.has(game.id)) return;
    typedOnce.add(game.id);
    core.api.ensureGameType().then(
      (answer) => {
        const held = store.getState().game;
        if (held && held.id === game.id && answer.game_type) patch(store, { game: { ...held, game_type: answer.game_type } });
      },
      () => typedOnce.delete(game.id),
    );
  }

  function phaseNotice(game: GameRecord) {
    if (!game.completed_work?.next_phase_prompt?.show_modal || store.getState().isGenerating) return;
    const key = `phase_modal_shown:${game.id}:${game.completed_work.design_phase ?? 'unknown'}`;
    if (ports.local.get(key) === '1') return;
    ports.local.set(key, '1');
    patch(store, { phaseModalVisible: true });
  }

  async function loadOlderMessages(): Promise<void> {
    const s = store.getState();
    if (!core.api || s.isLoadingOlderMessages || !s.hasMoreOlderMessages) return;
    const first = s.messages.find((m) => m.id !== undefined);
    if (!first || first.id === undefined) return;
    patch(store, { isLoadingOlderMessages: true });
    try {
      const page = await core.api.olderMessages(first.id);
      const { list, added } = prependOlder(store.getState().messages, page.results ?? []);
      patch(store, {
        messages: list,
        chatFirstItemIndex: store.getState().chatFirstItemIndex - added,
        hasMoreOlderMessages: page.has_more === true,
      });
    } catch (error) {
      ports.log.error('Failed to load older messages:', error);
    } finally {
      patch(store, { isLoadingOlderMessages: false });
    }
  }

  // ---- the studio poll ------------------------------------------------------------------
  function pollParams(): Record<string, string | number> {
    const params: Record<string, string | number> = { activity_since_op: core.book.activity.op };
    if (core.book.messagesSince) params.messages_since = core.book.messagesSince;
    if (core.book.subagentsCursor !== null) params.subagents_since = core.book.subagentsCursor;
    return params;
  }

  function applyPoll(answer: PollAnswer): number {
    if (!answer || !Array.isArray(answer.queue?.items)) throw new Error('studio-poll answered without a queue');
    const gen = answer.generation ?? null;
    const breaches = contractBreaches(gen?.activity_delta);
    if (breaches.length > 0) ports.log.warn('[studio-poll] activity rows break the ordering contract', breaches.length);
    if (gen?.subagents_cursor !== undefined) core.book.subagentsCursor = gen.subagents_cursor;
    const s = store.getState();
    const serverItems = core.queue ? core.queue.visible(answer.queue.items) : answer.queue.items;
    const queue = mergeQueue(s.queue, serverItems);
    const steerOnSend = answer.steer_on_send === true;
    const changes: Parameters<typeof patch>[1] = { queue, queuePaused: answer.queue.paused === true, steerOnSend };
    if (Array.isArray(answer.steering) && (steerOnSend || answer.steering.length > 0 || core.book.steeringMerged)) {
      core.book.steeringMerged = true;
      changes.steeringNotes = mergeSteering(s.steeringNotes, answer.steering);
    }
    const collaboration = answer.collaboration ?? null;
    if (!sameCollaboration(s.collaboration, collaboration)) changes.collaboration = collaboration;
    patch(store, changes);

    const newMessages = answer.new_messages ?? [];
    if (newMessages.length > 0) {
      updateMessages(store, (m) => mergeServerMessages(m, newMessages));
      core.book.messagesSince = newMessages[newMessages.length - 1].created_at;
    } else if (!core.book.messagesSince && answer.server_time) {
      core.book.messagesSince = answer.server_time;
    }

    let report = gen;
    const step = nextActivityCursor(core.book.activity, gen);
    core.book.activity = step.cursor;
    if (step.dropDelta && report) report = { ...report, activity_delta: undefined, activity_cursor: undefined };
    if (report && report.session_id) {
      if (report.active === true) {
        if (report.session_id !== store.getState().sessionId) lifecycle.becomeCurrent(core, report.session_id);
        else if (!store.getState().isGenerating) patch(store, { isGenerating: true });
      }
      lifecycle.applyStatus(core, report);
    }
    if (core.book.firstPoll) {
      core.book.firstPoll = false;
      ports.funnel?.step('first_poll_resp');
    }
    const after = store.getState();
    return pollDelay({
      runActive: gen?.active === true || after.isGenerating,
      queueLength: after.queue.length,
      notes: after.steeringNotes,
      hidden: ports.hidden(),
      failed: false,
    });
  }

  let stopPoll: (() => void) | null = null;
  let stopHeartbeat: (() => void) | null = null;
  let stopFrame: (() => void) | null = null;
  let stopAppearance: (() => void) | null = null;

  function startPolling() {
    if (!core.api || stopPoll || !ports.user()) return;
    const api = core.api;
    const loop = startPollLoop<PollAnswer>({
      fetch: (signal) => {
        if (core.book.firstPoll) ports.funnel?.step('first_poll_req');
        return api.poll(pollParams(), signal);
      },
      onAnswer: applyPoll,
      onError: (error) => {
        ports.log.error('[studio-poll] error', error);
        return pollDelay({ runActive: false, queueLength: 0, notes: [], hidden: ports.hidden(), failed: true });
      },
      isHidden: ports.hidden,
      onVisible: ports.onVisible,
    });
    stopPoll = loop.stop;
  }

  function heartbeat() {
    if (core.api && !disposed && ports.user() && !ports.hidden() && store.getState().game) core.api.heartbeat().catch(() => undefined);
  }

  function startHeartbeat() {
    if (!core.api || stopHeartbeat) return;
    const beat = heartbeat;
    const id = setInterval(beat, HEARTBEAT_MS);
    const unlisten = ports.onVisible(beat);
    stopHeartbeat = () => {
      clearInterval(id);
      unlisten();
    };
    beat();
  }

  // ---- runtime errors of the game frame -----------------------------------------------
  let pendingReport: ReturnType<typeof setTimeout> | null = null;
  function listenToFrame(frame: () => { window: unknown; origin: string | null } | null) {
    const onMessage = (event: MessageEvent) => {
      if (!acceptFrameMessage(event, frame(), start.isPlayHostOrigin, start.development)) return;
      const errors = reportErrors(event.data);
      if (!errors) return;
      const crash = isCrash(event.data, errors);
      const kind = crash ? null : classifyReport(errors);
      if (!crash && !kind) return;
      if (pendingReport) clearTimeout(pendingReport);
      pendingReport = core.later(() => settleReport(errors, crash, kind), REPORT_SETTLE_MS);
    };
    window.addEventListener('message', onMessage);
    stopFrame = () => window.removeEventListener('message', onMessage);
  }

  function settleReport(errors: GameError[], crash: boolean, kind: ReturnType<typeof classifyReport>) {
    const s = store.getState();
    if (!s.claudeSessionId || s.isGenerating || s.isFixing) return;
    if (crash) patch(store, { showCrashModal: true, crashErrors: errors });
    else if (kind) patch(store, { errorBanner: { message: kind.message, errors, kind: kind.kind } });
  }

  // Code edits saved since the last new build: a new build hash clears the flag.
  let lastHash: string | null | undefined;
  const unsubscribeHash = store.subscribe((state) => {
    const hash = cloudBuildHash(state.game, state.build);
    if (lastHash === undefined) lastHash = hash;
    else if (hash !== lastHash) {
      lastHash = hash;
      if (state.unbuiltCodeEdits) store.setState({ unbuiltCodeEdits: false });
    }
  });

  const send = (text: string, source: string) => void dispatch.sendMessage(core, text, { source });

  const actions = {
    loadOlderMessages,
    retryGameLoad: () => {
      patch(store, { gameLoadError: null });
      void loadGame();
    },
    sendMessage: (text: string, options?: dispatch.SendOptions) => dispatch.sendMessage(core, text, options),
    approvePlan: (modifications?: string) => dispatch.approvePlan(core, modifications),
    answerQuestion: (answers: Record<string, string>) => dispatch.answerQuestion(core, answers),
    sendProposal: (text: string) =>
      dispatch.sendMessage(core, text, {
        runMode: 'auto',
        planFirst: false,
        uiSource: 'proposal',
        tier: store.getState().game?.default_tier_id ?? undefined,
      }),
    retryWithoutRejectedImages: () => dispatch.retryWithoutRejectedImages(core),
    cancelGeneration: () => lifecycle.cancelGeneration(core),
    compactNow: () => lifecycle.compactNow(core),
    handleFixCrash: () => dispatch.handleFixCrash(core),
    setShowCrashModal: (show: boolean) => patch(store, { showCrashModal: show }),
    dismissErrorBanner: () => patch(store, { errorBanner: null }),
    fixErrorBanner: (consoleLogs?: string) => {
      const banner = store.getState().errorBanner;
      patch(store, { errorBanner: null });
      if (!banner || banner.kind !== 'fixable') return;
      const text = `${ports.t('agent.fixRuntimeErrors')}\n\n${banner.message}`;
      void dispatch.sendMessage(core, text, { source: 'error-banner-fix', consoleLogs: consoleLogs ?? banner.message });
    },
    setMode: (mode: string) => {
      const sessionId = store.getState().sessionId;
      if (sessionId) setRunMode(ports.api, sessionId, mode).catch((e) => ports.log.error('[set-mode] failed', e));
    },
    setPlanMode: (planMode: boolean) => patch(store, { planMode }),
    queueMessage: (text: string, options?: QueueOptions) => core.queue?.queueMessage(text, options) ?? Promise.resolve(false),
    removeQueuedMessage: (id: number) => {
      if (store.getState().editingQueueItemId === id) patch(store, { editingQueueItemId: null });
      core.queue?.removeQueuedMessage(id);
    },
    clearQueue: () => {
      patch(store, { editingQueueItemId: null });
      core.queue?.clearQueue(store.getState().queue);
    },
    reorderQueue: (ids: number[]) => core.queue?.reorderQueue(store.getState().queue, ids),
    setQueuePaused: (paused: boolean) => {
      const before = store.getState().queuePaused;
      patch(store, { queuePaused: paused });
      core.api?.queue.settings(paused).catch(() => patch(store, { queuePaused: before }));
    },
    beginEditQueuedMessage: (id: number) => patch(store, { editingQueueItemId: id }),
    cancelEditQueuedMessage: () => patch(store, { editingQueueItemId: null }),
    confirmEditQueuedMessage: (text: string, options: QueueOptions = {}) => {
      const s = store.getState();
      const item = s.queue.find((i) => i.id === s.editingQueueItemId);
      if (!item || !text.trim()) return;
      patch(store, { editingQueueItemId: null });
      core.queue?.editQueuedMessage(item, text, options);
    },
    steerMessage: async (text: string, options?: dispatch.SendOptions) =>
      (await steer.steerMessage(core, text, options ?? {})) !== 'failed',
    steerDirect: (text: string, options?: dispatch.SendOptions) => steer.steerDirect(core, text, options ?? {}),
    sendNote: (text: string) => steer.sendNote(core, text),
    windDown: () => steer.windDown(core),
    requestBuild: () => steer.requestBuild(core),
    rewindToMessage: (sessionId: string, followUp?: string) => builds.rewindToMessage(core, sessionId, followUp, send),
    handleRevert: (version: number, answer: builds.RevertAnswer, options: { followUpPrompt?: string } = {}) =>
      builds.handleRevert(core, version, answer, options, send),
    setShowTimeline: (show: boolean) => patch(store, { showTimeline: show }),
    applyPendingGameUrl: () => builds.applyPendingGameUrl(core),
    dismissPendingGameUrl: () => builds.dismissPendingGameUrl(core),
    reloadLatestBuild: () => builds.reloadLatestBuild(core),
    offerBuild: (url: string) => patch(store, { build: offerBuildPure(store.getState().build, { url }, ports.askBeforeEveryBuild) }),
    openPreviewBuild: (sessionId: string) => builds.openPreviewBuild(core, sessionId),
    closePreviewBuild: () => builds.closePreviewBuild(core),
    markCodeEditSaved: () => patch(store, { unbuiltCodeEdits: true }),
    clearCodeEditDirty: () => patch(store, { unbuiltCodeEdits: false }),
    dismissPhaseModal: () => patch(store, { phaseModalVisible: false }),
    setSuppressChatEmptyState: (v: boolean) => patch(store, { suppressChatEmptyState: v }),
  };

  return {
    store,
    core,
    actions,
    start(frame: () => { window: unknown; origin: string | null } | null) {
      void loadGame();
      startPolling();
      startHeartbeat();
      listenToFrame(frame);
      stopAppearance = watchAppearanceRebuild(core);
    },
    stop() {
      disposed = true;
      stopPoll?.();
      stopHeartbeat?.();
      stopFrame?.();
      stopAppearance?.();
      unsubscribeHash();
      for (const id of timers) clearTimeout(id);
      timers.clear();
      if (core.book.cancelTimer) clearTimeout(core.book.cancelTimer);
    },
  };
}

export type StudioCore = ReturnType<typeof createStudioCore>;
export type StudioActions = StudioCore['actions'];
