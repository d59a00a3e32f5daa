// Following a run from the moment it becomes current until it ends: each status report
// updates the run's card; each end (complete, failed, cancelled, waiting) acts once.
import { withBusyRetry } from '../../lib/api/busyRetry';
import { absoluteGameUrl } from '../agent/builds';
import { failureText, requestFailure } from '../agent/failures';
import { findGenerationIndex, mergeServerMessages } from '../agent/messages';
import { sameGeneration } from '../agent/pollState';
import { buildNoteOf, cardMetadata, setCardStatus, upsertCard } from '../agent/runCard';
import type { ChatMessage, GenerationStatus, ServerMessage } from '../agent/types';
import { offerBuildFrom, refetchGameAndOffer } from './builds';
import { nowIso, systemMessage, type Core } from './context';
import { patch, updateMessages } from './state';
import { cancelRun } from './studioApi';

const CANCEL_FALLBACK_MS = 20_000;

/** Makes a session current (a new run, from a dispatch or a poll). */
export function becomeCurrent(core: Core, sessionId: string): void {
  const { sessionId: held } = core.store.getState();
  if (held !== sessionId) {
    const keepNotes = core.book.steeringMerged;
    patch(core.store, { sessionId, windingDown: false, steerReceipts: [], ...(keepNotes ? {} : { steeringNotes: [] }) });
  }
  if (!core.book.startedAt.has(sessionId)) core.book.startedAt.set(sessionId, core.ports.now());
  core.book.idleSince = null;
  patch(core.store, { isGenerating: true });
}

function stopFallback(core: Core): void {
  if (core.book.cancelTimer) clearTimeout(core.book.cancelTimer);
  core.book.cancelTimer = null;
}

function endRun(core: Core, extra: Record<string, unknown> = {}): void {
  core.book.idleSince = core.ports.now();
  patch(core.store, { isGenerating: false, isCancelling: false, ...extra });
}

/** Handles a session's end event once; later reports of it do nothing. */
function once(core: Core, sessionId: string, status: string): boolean {
  const key = `${sessionId}|${status}`;
  if (core.book.handled.has(key)) return false;
  core.book.handled.add(key);
  return true;
}

function appendSessionMessage(core: Core, sessionId: string, type: string, server: ServerMessage[] | undefined) {
  const found = (server ?? []).find((m) => m.session_id === sessionId && m.message_type === type);
  if (!found) return;
  updateMessages(core.store, (messages) =>
    messages.some((m) => m.message_type === type && m.session_id === sessionId) ? messages : mergeServerMessages(messages, [found]),
  );
}

async function refetchGame(core: Core): Promise<ServerMessage[] | undefined> {
  if (!core.api) return undefined;
  try {
    const game = await core.api.game();
    if (core.disposed() || core.store.getState().game?.id !== game.id) return undefined;
    patch(core.store, { game, ...(game.claude_session_id ? { claudeSessionId: game.claude_session_id } : {}) });
    return game.chat_messages;
  } catch (error) {
    core.ports.log.warn('[studio] game refresh failed', error);
    return undefined;
  }
}

/** Applies one status report of the current session. */
export function applyStatus(core: Core, report: GenerationStatus): void {
  const sessionId = report.session_id;
  if (!sessionId || core.book.ignored.has(sessionId)) return;
  if (sessionId !== core.store.getState().sessionId) return;
  const { t } = core.ports;
  if (!sameGeneration(core.store.getState().generationStatus, report)) patch(core.store, { generationStatus: report });
  if (report.claude_session_id) patch(core.store, { claudeSessionId: report.claude_session_id });
  updateMessages(core.store, (m) =>
    upsertCard(
      m,
      sessionId,
      cardMetadata(report, t, 'in_progress', () => nowIso(core)),
      t,
      () => nowIso(core),
    ),
  );

  const game = core.store.getState().game;
  const talk = report.run_mode === 'plan' || report.run_mode === 'talk';
  if (report.playable && report.game_url) {
    const url = absoluteGameUrl(report.game_url, game?.engine_play_url, core.ports.defaultEngineOrigin);
    if (report.status !== 'complete' || talk) offerBuildFrom(core, { url, note: buildNoteOf(report) });
  }
  if (game && report.pck_sha && report.pck_sha !== game.pck_sha && game.platform_tier === 'desktop') {
    patch(core.store, { game: { ...game, pck_sha: report.pck_sha, pck_url: report.pck_url ?? game.pck_url } });
  }

  switch (report.status) {
    case 'awaiting_input':
    case 'awaiting_approval':
      if (!once(core, sessionId, report.status)) return;
      updateMessages(core.store, (m) => setCardStatus(m, sessionId, report.status!));
      endRun(core);
      void refetchGame(core).then((server) =>
        appendSessionMessage(core, sessionId, report.status === 'awaiting_input' ? 'question' : 'plan', server),
      );
      return;
    case 'complete':
      if (!once(core, sessionId, 'complete')) return;
      completeRun(core, report, sessionId);
      return;
    case 'cancelled':
      if (report.no_op_cancel) return noOpCancel(core, sessionId);
      if (!once(core, sessionId, 'cancelled')) return;
      stopFallback(core);
      updateMessages(core.store, (m) => setCardStatus(m, sessionId, 'cancelled'));
      endRun(core);
      updateMessages(core.store, (m) => [...m, systemMessage(core, t('agent.generationCancelled'), { session_id: sessionId })]);
      return;
    case 'failed': {
      if (!once(core, sessionId, 'failed')) return;
      stopFallback(core);
      updateMessages(core.store, (m) => setCardStatus(m, sessionId, 'failed'));
      endRun(core);
      core.ports.notifyBuildFinished({ gameId: game?.id ?? 0, gameName: game?.name, ok: false });
      const { text, code } = failureText(report, t);
      updateMessages(core.store, (m) => [
        ...m,
        systemMessage(core, text, {
          status: 'failed',
          system_error: true,
          summary: text,
          steps: [],
          updated_at: nowIso(core),
          session_id: sessionId,
          error_ref: report.error_ref ?? null,
          error_detail: report.error_message ?? null,
          error_code: code,
        }),
      ]);
      return;
    }
    default:
  }
}

function completeRun(core: Core, report: GenerationStatus, sessionId: string): void {
  const { t } = core.ports;
  updateMessages(core.store, (m) => setCardStatus(m, sessionId, 'complete'));
  stopFallback(core);
  endRun(core, { errorBanner: null });
  const card = core.store.getState().messages[findGenerationIndex(core.store.getState().messages, sessionId)];
  const talk = report.run_mode === 'plan' || report.run_mode === 'talk' || card?.metadata?.talk === true;
  const media =
    report.run_mode === 'trailer' || report.run_mode === 'canvas' || card?.metadata?.trailer === true || card?.metadata?.canvas === true;
  const game = core.store.getState().game;
  const playable = Boolean(report.playable && report.game_url);
  if (playable && !talk) {
    offerBuildFrom(core, {
      url: absoluteGameUrl(report.game_url!, game?.engine_play_url, core.ports.defaultEngineOrigin),
      note: buildNoteOf(report),
      runFinished: true,
    });
  }
  if (!core.book.counted.has(sessionId)) {
    core.book.counted.add(sessionId);
    if (playable && !talk && !media && !report.stopped_unchanged) {
      updateMessages(core.store, (m) => [...m, systemMessage(core, t('agent.gameReady'), { session_id: sessionId })]);
      core.ports.notifyBuildFinished({ gameId: game?.id ?? 0, gameName: game?.name, ok: true });
      const firstBuild = sessionId.startsWith('gen-') || !core.store.getState().claudeSessionId;
      patch(core.store, { buildAsk: { sessionId, turnKind: firstBuild ? 'generation' : 'continuation', finishedAt: nowIso(core) } });
    }
  }
  const refresh = () => refetchGameAndOffer(core).then((server) => appendSessionMessage(core, sessionId, 'summary', server));
  void refresh();
  core.later(() => void refresh(), 1500);
}

/** A run stopped before it did anything: it leaves no trace, and the prompt goes back. */
function noOpCancel(core: Core, sessionId: string): void {
  if (!once(core, sessionId, 'cancelled|noop')) return;
  core.book.ignored.add(sessionId);
  stopFallback(core);
  endRun(core);
  let restored: string | null = null;
  updateMessages(core.store, (messages) => {
    const cardAt = findGenerationIndex(messages, sessionId);
    const drop = new Set<ChatMessage>();
    messages.forEach((m) => {
      if (m.session_id === sessionId || m.metadata?.session_id === sessionId) drop.add(m);
    });
    let userAt = -1;
    if (cardAt >= 0) {
      for (let i = cardAt - 1; i >= 0; i--)
        if (messages[i].role === 'user') {
          userAt = i;
          break;
        }
    } else {
      userAt = messages.findIndex((m) => m.role === 'user' && m.session_id === sessionId);
    }
    if (userAt >= 0) {
      drop.add(messages[userAt]);
      restored = messages[userAt].content;
    }
    return drop.size === 0 ? messages : messages.filter((m) => !drop.has(m));
  });
  const gameId = core.store.getState().game?.id;
  if (restored !== null && gameId !== undefined) core.ports.emit('korvel:restore-prompt', { gameId, text: restored });
}

/** Asks the server to stop the run; ends it here if the poll has not within 20 s. */
export async function cancelGeneration(core: Core): Promise<void> {
  const { sessionId, isGenerating, isCancelling } = core.store.getState();
  if (!sessionId || !isGenerating || isCancelling) return;
  patch(core.store, { isCancelling: true });
  try {
    await cancelRun(core.ports.api, sessionId);
  } catch (error) {
    core.ports.log.warn('Cancel generation error (poll will reconcile):', error);
  }
  if (core.disposed()) return;
  stopFallback(core);
  core.book.cancelTimer = core.later(() => {
    core.book.cancelTimer = null;
    // The run may have ended another way while the cancel request was on its way.
    if ([...core.book.handled].some((key) => key.startsWith(`${sessionId}|`))) return;
    if (!once(core, sessionId, 'cancelled')) return;
    const notice = core.ports.t('agent.generationCancelled');
    endRun(core);
    updateMessages(core.store, (messages) => {
      const next = messages.map((m) =>
        m.message_type === 'generation' &&
        (m.session_id === sessionId || m.metadata?.session_id === sessionId) &&
        m.metadata?.status === 'in_progress'
          ? { ...m, metadata: { ...m.metadata, status: 'cancelled', summary: notice } }
          : m,
      );
      return [...next, systemMessage(core, notice, { session_id: sessionId })];
    });
  }, CANCEL_FALLBACK_MS);
}

/** Summarises the conversation in a run of its own. */
export async function compactNow(core: Core): Promise<void> {
  const state = core.store.getState();
  if (!core.api || state.isCompacting || state.isGenerating) return;
  patch(core.store, { isCompacting: true });
  try {
    const answer = await withBusyRetry(() => core.api!.compact());
    if (core.disposed() || !answer.session_id) return;
    becomeCurrent(core, answer.session_id);
    const text = core.ports.t('agent.summarizingChat');
    updateMessages(core.store, (m) => [
      ...m,
      {
        role: 'assistant',
        content: text,
        timestamp: nowIso(core),
        message_type: 'generation',
        session_id: answer.session_id,
        metadata: { status: 'in_progress', summary: text, steps: [], activity_log: [], action: 'compact', session_id: answer.session_id },
      },
    ]);
  } catch (error) {
    const e = error as { response?: { status?: number }; code?: string };
    if (!e.response && e.code === 'ECONNABORTED') {
      core.ports.log.warn('[compact] dispatch ACK timed out — deferring to studio-poll for the real state');
    } else if (e.response?.status !== 409) {
      const worded = requestFailure(error, core.ports.t);
      updateMessages(core.store, (m) => [
        ...m,
        systemMessage(core, worded.text, {
          status: 'failed',
          system_error: true,
          error_code: worded.code,
          error_ref: worded.ref,
          error_detail: worded.detail,
        }),
      ]);
    }
  } finally {
    patch(core.store, { isCompacting: false });
  }
}
