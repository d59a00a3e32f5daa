// Sending prompts: continue the game, start a new one, or hand the prompt to the queue
// or the running agent; then turn the answer into a run, a direct answer or an error.
import { StorageKeyFor } from '../../lib/storage';
import { withBusyRetry } from '../../lib/api/busyRetry';
import { requestFailure, safetyRefusal } from '../agent/failures';
import { canvasLine, MEDIA_KIT_PREAMBLE, mergeServerMessages } from '../agent/messages';
import type { ChatMessage } from '../agent/types';
import { nowIso, startingBuildCard, type Core } from './context';
import { addError, continueFailed, handleIgnored, handleRefusedImages, isTimeout } from './dispatchFailures';
import { becomeCurrent } from './lifecycle';
import { patch, updateMessages } from './state';
import { createPlanFrom, generateGame } from './studioApi';
import { handleSteerAnswer, steerMessage } from './steer';

export interface SendOptions {
  source?: string;
  runMode?: string;
  planFirst?: boolean;
  tier?: string;
  qaLevel?: string;
  uiSource?: string;
  styleReferenceUrls?: string[];
  omniReferenceUrl?: string | null;
  screenshotUrls?: string[];
  assetIds?: number[];
  consoleLogs?: string;
  referenceGameIds?: number[];
  referenceGames?: { id: number; name: string }[];
  platformTier?: 'web' | 'desktop';
  runSource?: string;
  conceptId?: string;
  canvasSelection?: string[];
  engine_prompt?: string;
  __assetMeta?: unknown[];
  __optimisticAlreadySeeded?: boolean;
  __noAutoScreenshot?: boolean;
  resumeQueuedPromptId?: number;
}

export type SendResult = 'steered' | 'queued' | 'dispatched' | 'failed';

const MEDIA = new Set(['trailer', 'canvas']);

function localUserMessage(core: Core, text: string, o: SendOptions): ChatMessage {
  const attachments = [
    ...(o.styleReferenceUrls ?? []).map((url) => ({ kind: 'style', url })),
    ...(o.omniReferenceUrl ? [{ kind: 'omni', url: o.omniReferenceUrl }] : []),
    ...(o.screenshotUrls ?? []).filter((u) => /^https?:\/\//.test(u)).map((url) => ({ kind: 'screenshot', url })),
  ];
  const meta: Record<string, unknown> = {};
  if (o.__assetMeta?.length) meta.assets = o.__assetMeta;
  if (attachments.length) meta.image_attachments = attachments;
  if (o.referenceGames?.length) meta.reference_games = o.referenceGames;
  const message: ChatMessage = { role: 'user', content: text, timestamp: nowIso(core), message_type: 'text' };
  if (Object.keys(meta).length) message.metadata = { ...meta, status: 'in_progress', summary: '', steps: [], updated_at: nowIso(core) };
  if (o.engine_prompt) message.engine_prompt = o.engine_prompt;
  return message;
}

export async function sendMessage(core: Core, text: string, options: SendOptions = {}): Promise<SendResult> {
  const o: SendOptions = { source: 'chat-input', ...options };
  if (o.runMode === 'talk') {
    o.runMode = 'plan';
    o.planFirst = true;
  }
  const state = core.store.getState();
  if (state.isGenerating && state.game && o.source !== 'initial-prompt' && !o.__optimisticAlreadySeeded) {
    if (state.steerOnSend) return steerMessage(core, text, o);
    return (await core.queue?.queueMessage(text, o)) ? 'queued' : 'failed';
  }
  if (!state.game && !o.platformTier) o.platformTier = 'web';
  if (!o.__optimisticAlreadySeeded) updateMessages(core.store, (m) => [...m, localUserMessage(core, text, o)]);
  const auto = o.runMode === 'auto';
  patch(core.store, auto ? { isRouting: true } : { isGenerating: true });
  const planFirst = auto || MEDIA.has(o.runMode ?? '') ? false : (o.planFirst ?? state.planMode);
  patch(core.store, { startedRunMode: o.runMode ?? (planFirst ? 'plan' : 'agent') });
  core.book.lastAuto = auto ? { message: text, options: { ...o } } : null;
  return state.game ? dispatchContinue(core, text, o, planFirst) : dispatchNew(core, text, o, planFirst);
}

function promptForMode(text: string, o: SendOptions): string {
  if (o.runMode === 'trailer') return `${MEDIA_KIT_PREAMBLE}\n\n${text}`;
  if (o.runMode === 'canvas') return `${canvasLine(o.canvasSelection ?? [])}\n\n${text}`;
  return o.engine_prompt ?? text;
}

const INSIGHT_MAX_AGE_MS = 2 * 60 * 60 * 1000;
const INSIGHT_MAX_AHEAD_MS = 60_000;

/** The id of a game-insight card stored less than two hours ago; taken once. */
function takeInsight(core: Core): string | number | null {
  // The studio's route keeps it in session storage when the address carries one.
  if (core.gameId === null) return null;
  const key = StorageKeyFor.pendingInsight(core.gameId);
  const raw = core.ports.session.get(key);
  if (!raw) return null;
  let entry: { id?: unknown; at?: unknown };
  try {
    entry = JSON.parse(raw) as { id?: unknown; at?: unknown };
  } catch {
    return null;
  }
  const at = typeof entry?.at === 'number' ? entry.at : Date.parse(String(entry?.at));
  const age = core.ports.now() - at;
  const id = entry?.id;
  if (!Number.isFinite(age) || age > INSIGHT_MAX_AGE_MS || age < -INSIGHT_MAX_AHEAD_MS) return null;
  if (typeof id !== 'string' && typeof id !== 'number') return null;
  core.ports.session.remove(key);
  return id;
}

/** A picture of the playing preview, when none is attached and the preview can give one. */
async function autoScreenshot(core: Core, o: SendOptions): Promise<string | null> {
  if (o.screenshotUrls?.length || o.__noAutoScreenshot || !core.store.getState().build.playable) return null;
  try {
    const shot = await core.ports.captureScreenshot?.();
    return typeof shot === 'string' && shot.startsWith('data:image/') ? shot : null;
  } catch {
    return null;
  }
}

async function dispatchContinue(core: Core, text: string, o: SendOptions, planFirst: boolean): Promise<SendResult> {
  const api = core.api!;
  const prompt = promptForMode(text, o);
  core.book.continueInFlight = true;
  patch(core.store, { isSendingContinue: true });
  const shot = await autoScreenshot(core, o);
  if (shot) o = { ...o, screenshotUrls: [shot] };
  const body: Record<string, unknown> = {
    prompt,
    style_reference_urls: o.styleReferenceUrls ?? [],
    omni_reference_url: o.omniReferenceUrl ?? null,
    asset_ids: o.assetIds ?? [],
    plan_first: planFirst,
    screenshot_urls: o.screenshotUrls ?? [],
    console_logs: o.consoleLogs ?? null,
    tier: o.tier ?? null,
    run_mode: o.runMode ?? (planFirst ? 'plan' : 'agent'),
    qa_level: o.qaLevel ?? null,
    stream: true,
    auto_rebuild: false,
  };
  const claude = core.store.getState().claudeSessionId;
  if (claude) body.claude_session_id = claude;
  if (o.runMode === 'auto' && o.uiSource) body.ui_source = o.uiSource;
  if (o.resumeQueuedPromptId) body.resume_queued_prompt_id = o.resumeQueuedPromptId;
  if (o.referenceGameIds?.length) body.reference_game_ids = o.referenceGameIds;
  const insight = takeInsight(core);
  if (insight !== null) body.insight_id = insight;
  core.book.lastContinue = { prompt, message: text, options: { ...o } };
  try {
    const call = () => api.continue(body);
    const answer = o.resumeQueuedPromptId ? await call() : await withBusyRetry(call);
    if (core.disposed()) return 'dispatched';
    handleIgnored(core, answer, 'lastContinue');
    handleRunAnswer(core, answer, o, false);
    return 'dispatched';
  } catch (error) {
    if (core.disposed()) return 'failed';
    return continueFailed(core, error, text, o);
  } finally {
    core.book.continueInFlight = false;
    patch(core.store, { isSendingContinue: false });
  }
}

async function dispatchNew(core: Core, text: string, o: SendOptions, planFirst: boolean): Promise<SendResult> {
  const body: Record<string, unknown> = {
    prompt: text,
    style_reference_urls: o.styleReferenceUrls ?? [],
    omni_reference_url: o.omniReferenceUrl ?? null,
    asset_ids: o.assetIds ?? [],
    plan_first: planFirst,
    run_mode: o.runMode ?? (planFirst ? 'plan' : 'agent'),
    qa_level: o.qaLevel ?? null,
    tier: o.tier ?? null,
    platform_tier: o.platformTier ?? 'web',
    source: o.source,
    concept_id: o.conceptId ?? null,
    stream: true,
  };
  const funnel = core.ports.funnel;
  if (funnel && !funnel.id()) funnel.start();
  const funnelId = funnel?.id();
  if (funnelId) body.funnel_id = funnelId;
  if (core.ports.touchDevice?.()) body.touch_device = true;
  if (o.runMode === 'auto' && o.uiSource) body.ui_source = o.uiSource;
  core.book.lastNewGame = { message: text, options: { ...o } };
  patch(core.store, { isSendingNew: true });
  funnel?.step('generate_post_start');
  try {
    const answer = await withBusyRetry(() => generateGame(core.ports.api, body));
    if (core.disposed()) return 'dispatched';
    handleIgnored(core, answer, 'lastNewGame');
    handleRunAnswer(core, answer, o, true);
    return 'dispatched';
  } catch (error) {
    patch(core.store, { isRouting: false });
    handleIgnored(core, (error as { response?: { data?: unknown } })?.response?.data, 'lastNewGame');
    const failed = error as { code?: string; response?: { status?: number } };
    funnel?.step('generate_post_error', { code: failed?.code ?? null, httpStatus: failed?.response?.status ?? null });
    if (isTimeout(error)) {
      core.ports.log.warn('[generate] dispatch ACK timed out — deferring to studio-poll for the real state');
      return 'failed';
    }
    patch(core.store, { isGenerating: false });
    updateMessages(core.store, (m) => m.filter((x) => x.session_id !== 'seed'));
    if (handleRefusedImages(core, error, text, o)) return 'failed';
    const refusal = safetyRefusal(error);
    if (refusal && core.book.lastNewGame?.message === text && text.trim()) {
      core.ports.emit('korvel:prompt-blocked', { gameId: null, text, message: refusal.message });
    }
    addError(core, requestFailure(error, core.ports.t));
    return 'failed';
  } finally {
    patch(core.store, { isSendingNew: false });
  }
}

function cardContent(core: Core, mode: string | null): { content: string; summary: string; flags: Record<string, boolean> } {
  const t = core.ports.t;
  if (mode === 'trailer') return { content: t('agent.makingMedia'), summary: t('agent.makingMedia'), flags: { trailer: true } };
  if (mode === 'canvas') return { content: t('agent.makingArt'), summary: t('agent.makingArt'), flags: { canvas: true } };
  if (mode === 'plan' || mode === 'talk') return { content: t('agent.readingGame'), summary: t('agent.preparing'), flags: { talk: true } };
  return { content: t('agent.applyingChanges'), summary: t('agent.preparing'), flags: {} };
}

function handleRunAnswer(core: Core, answer: Record<string, unknown>, o: SendOptions, isNew: boolean): void {
  const route = typeof answer.route === 'string' ? answer.route : undefined;
  if (route === 'steer') return handleSteerAnswer(core, answer);
  if (route === 'guide') {
    updateMessages(core.store, (m) => m.filter((x) => x.session_id !== 'seed'));
    if (Array.isArray(answer.messages)) updateMessages(core.store, (m) => mergeServerMessages(m, answer.messages as never));
    else {
      updateMessages(core.store, (m) => [
        ...m,
        {
          role: 'assistant',
          content: String(answer.answer ?? ''),
          timestamp: nowIso(core),
          message_type: 'text',
          metadata: {
            orchestration: answer.orchestration,
            guide: { model: answer.guide_model },
            guide_turn: true,
            build_suggestion: answer.build_suggestion,
            build_label: answer.build_label,
          },
        },
      ]);
    }
    patch(core.store, { isRouting: false, isGenerating: false });
    return;
  }
  if (route === 'plan_chat') {
    updateMessages(core.store, (m) => m.filter((x) => x.session_id !== 'seed'));
    patch(core.store, { isRouting: false, isGenerating: false });
    void handToPlan(core);
    return;
  }
  const sessionId = typeof answer.session_id === 'string' ? answer.session_id : null;
  patch(core.store, { isRouting: false });
  const own = o.runMode === 'trailer' || o.runMode === 'canvas' ? o.runMode : route === 'plan' || route === 'talk' ? 'plan' : 'agent';
  patch(core.store, { startedRunMode: own });
  if (!sessionId) return;
  becomeCurrent(core, sessionId);
  if (isNew) {
    const gameId = Number(answer.game_id);
    if (!core.store.getState().game && Number.isSafeInteger(gameId)) {
      core.ports.navigate(`/studio/${gameId}`, { replace: true });
    }
    updateMessages(core.store, (m) => {
      const seedAt = m.findIndex((x) => x.session_id === 'seed');
      if (seedAt >= 0)
        return m.map((x, i) => (i === seedAt ? { ...x, session_id: sessionId, metadata: { ...x.metadata, session_id: sessionId } } : x));
      return [...m, startingBuildCard(core, sessionId)];
    });
    return;
  }
  const { content, summary, flags } = cardContent(core, own);
  updateMessages(core.store, (m) => [
    ...m,
    {
      role: 'assistant',
      content,
      timestamp: nowIso(core),
      message_type: 'generation',
      session_id: sessionId,
      metadata: { status: 'in_progress', summary, steps: [], activity_log: [], session_id: sessionId, ...flags },
    },
  ]);
}

/** The router chose planning: the kept "auto" prompt becomes a plan, opened on its own page. */
async function handToPlan(core: Core): Promise<void> {
  const kept = core.book.lastAuto;
  core.book.lastAuto = null;
  const o = (kept?.options ?? {}) as SendOptions;
  const body: Record<string, unknown> = {
    source: 'dashboard',
    prompt: kept?.message ?? '',
    style_reference_urls: o.styleReferenceUrls ?? [],
    omni_reference_url: o.omniReferenceUrl ?? null,
    asset_ids: o.assetIds ?? [],
    language: core.ports.language?.() ?? 'en',
  };
  const fallback = core.ports.t('agent.planCreateFailed');
  try {
    const plan = await createPlanFrom(core.ports.api, body);
    const id = Number(plan?.id);
    if (!Number.isSafeInteger(id) || id <= 0) throw new Error('plan answered without an id');
    if (!core.disposed()) core.ports.navigate(`/plan/${id}`);
  } catch (error) {
    if (!core.disposed()) core.ports.toast('error', requestFailure(error, core.ports.t, fallback).text);
  }
}

/** The prompt the studio writes when the user approves a plan. */
export function approvePlan(core: Core, modifications?: string): Promise<SendResult> | null {
  const s = core.store.getState();
  if (!s.game || !s.claudeSessionId || core.book.continueInFlight) return null;
  const t = core.ports.t;
  const mods = modifications?.trim();
  const shown = mods ? t('agent.buildPlanWithChanges', { modifications: mods }) : t('agent.buildPlan');
  const engine = mods
    ? `The user has approved the plan with the following modifications: ${mods}. Start building.`
    : 'The user has approved the plan. Start building.';
  updateMessages(core.store, (m) =>
    m.map((x) =>
      x.message_type === 'plan' && x.metadata?.plan_status !== 'approved'
        ? { ...x, metadata: { ...x.metadata, plan_status: 'approved' } }
        : x,
    ),
  );
  const refs = lastUserReferences(s.messages);
  patch(core.store, { planMode: false });
  core.ports.track?.('Plan Approved', { game_id: s.game.id, has_modifications: Boolean(mods) });
  return sendMessage(core, shown, {
    source: 'plan-approval',
    runMode: 'agent',
    planFirst: false,
    engine_prompt: engine,
    referenceGames: refs,
    referenceGameIds: refs.map((r) => r.id),
    tier: s.game.default_tier_id ?? undefined,
  });
}

export function answerQuestion(core: Core, answers: Record<string, string>): Promise<SendResult> | null {
  const s = core.store.getState();
  if (!s.game || !s.claudeSessionId || core.book.continueInFlight) return null;
  const lines = Object.entries(answers).map(([q, a]) => `${q}: ${a}`);
  const text = [core.ports.t('agent.hereAreMyAnswers'), ...lines].join('\n');
  updateMessages(core.store, (m) =>
    m.map((x) => (x.message_type === 'question' && !x.metadata?.answered ? { ...x, metadata: { ...x.metadata, answered: true } } : x)),
  );
  const refs = lastUserReferences(s.messages);
  return sendMessage(core, text, {
    source: 'question-answer',
    runMode: s.planMode ? 'plan' : 'agent',
    planFirst: s.planMode,
    engine_prompt: text,
    referenceGames: refs,
    referenceGameIds: refs.map((r) => r.id),
  });
}

function lastUserReferences(messages: readonly ChatMessage[]): { id: number; name: string }[] {
  for (let i = messages.length - 1; i >= 0; i--) {
    if (messages[i].role !== 'user') continue;
    const refs = messages[i].metadata?.reference_games;
    return Array.isArray(refs) ? (refs as { id: number; name: string }[]) : [];
  }
  return [];
}

export function retryWithoutRejectedImages(core: Core): Promise<SendResult> | null {
  const record = core.book.retryRecord;
  core.book.retryRecord = null;
  updateMessages(core.store, (messages) =>
    messages.some((m) => (m.metadata?.rejected_images as { retryable?: boolean } | undefined)?.retryable)
      ? messages.map((m) =>
          m.metadata?.rejected_images
            ? { ...m, metadata: { ...m.metadata, rejected_images: { ...(m.metadata.rejected_images as object), retryable: false } } }
            : m,
        )
      : messages,
  );
  if (!record || record.gameId !== core.store.getState().game?.id) return null;
  return sendMessage(core, record.message, record.options as SendOptions);
}

export async function handleFixCrash(core: Core): Promise<void> {
  const s = core.store.getState();
  if (!core.api || !s.claudeSessionId) {
    patch(core.store, { showCrashModal: false });
    return;
  }
  patch(core.store, { isFixing: true });
  try {
    const answer = await core.api.fixCrash(s.crashErrors);
    if (core.disposed()) return;
    patch(core.store, { showCrashModal: false, crashErrors: [], startedRunMode: 'agent' });
    if (answer.session_id) {
      becomeCurrent(core, answer.session_id);
      const t = core.ports.t;
      updateMessages(core.store, (m) => [
        ...m,
        {
          role: 'assistant',
          content: t('agent.fixingCrash'),
          timestamp: nowIso(core),
          message_type: 'generation',
          session_id: answer.session_id,
          metadata: {
            status: 'in_progress',
            summary: t('agent.fixingCrashShort'),
            steps: [],
            activity_log: [],
            session_id: answer.session_id,
          },
        },
      ]);
    }
  } catch (error) {
    addError(core, requestFailure(error, core.ports.t));
    patch(core.store, { showCrashModal: false });
  } finally {
    patch(core.store, { isFixing: false });
  }
}
