// The shown build, offers of newer builds, rewind and preview builds.
import { applyPending, clearOffer, dismissPending, hasPlayToken, offerBuild, sameBuild, showBuild, type BuildOffer } from '../agent/builds';
import { toChatMessage } from '../agent/messages';
import type { ServerMessage } from '../agent/types';
import type { Core } from './context';
import { IDLE_PREVIEW, patch } from './state';

export function offerBuildFrom(core: Core, offer: BuildOffer): void {
  const build = core.store.getState().build;
  const next = offerBuild(build, offer, core.ports.askBeforeEveryBuild);
  if (next !== build) patch(core.store, { build: next });
}

/** Fetches the game, holds it and offers its build; gives its chat messages. */
export async function refetchGameAndOffer(core: Core): Promise<ServerMessage[] | undefined> {
  if (!core.api) return undefined;
  try {
    const game = await core.api.game();
    if (core.disposed() || core.store.getState().game?.id !== game.id) return undefined;
    patch(core.store, { game, ...(game.claude_session_id ? { claudeSessionId: game.claude_session_id } : {}) });
    if (game.download_url) offerBuildFrom(core, { url: game.download_url });
    return game.chat_messages;
  } catch (error) {
    core.ports.log.warn('[studio] game refresh failed', error);
    return undefined;
  }
}

export const applyPendingGameUrl = (core: Core) => patch(core.store, { build: applyPending(core.store.getState().build) });
export const dismissPendingGameUrl = (core: Core) => patch(core.store, { build: dismissPending(core.store.getState().build) });

export async function reloadLatestBuild(core: Core): Promise<boolean> {
  if (!core.api) return false;
  const heldId = core.store.getState().game?.id;
  try {
    const game = await core.api.game();
    if (core.store.getState().game?.id !== heldId || game.platform_tier === 'desktop' || !game.download_url) return false;
    let build = core.store.getState().build;
    const url = game.download_url;
    const differs = !sameBuild(url, build.loadedUrl);
    if (differs || (url !== build.loadedUrl && hasPlayToken(url))) build = showBuild(build, url);
    patch(core.store, { game, build: clearOffer(build) });
    return true;
  } catch {
    return false;
  }
}

export interface RevertAnswer {
  reverted_to_version?: number;
  instant_rollback?: boolean;
  queue_paused?: boolean;
  new_claude_session_id?: string;
}

/** Applies a revert: new agent conversation, fresh history, then the follow-up. */
export async function handleRevert(
  core: Core,
  version: number | undefined,
  answer: RevertAnswer,
  options: { followUpPrompt?: string },
  send: (text: string, source: string) => void,
): Promise<void> {
  patch(core.store, {
    claudeSessionId: answer.new_claude_session_id ?? core.store.getState().claudeSessionId,
    showTimeline: false,
    build: clearOffer(core.store.getState().build),
  });
  try {
    const game = await core.api!.game();
    if (!core.disposed()) {
      const changes: Parameters<typeof patch>[1] = { game };
      if (game.chat_messages && game.chat_messages.length > 0) {
        changes.messages = game.chat_messages.map(toChatMessage);
        changes.hasMoreOlderMessages = game.chat_messages_has_more === true;
        core.book.messagesSince = game.chat_messages[game.chat_messages.length - 1].created_at;
      }
      if (answer.instant_rollback && game.download_url) changes.build = showBuild(core.store.getState().build, game.download_url);
      patch(core.store, changes);
    }
  } catch (error) {
    core.ports.log.warn('[rewind] game refresh failed', error);
  }
  if (options.followUpPrompt) send(options.followUpPrompt, 'rewind-edit-resend');
  else if (!answer.instant_rollback) send(core.ports.t('agent.revertRebuildRequest', { version: version ?? '' }), 'revert-rebuild');
}

export async function rewindToMessage(
  core: Core,
  sessionId: string,
  followUpPrompt: string | undefined,
  send: (text: string, source: string) => void,
): Promise<boolean> {
  const state = core.store.getState();
  if (!core.api || !state.game || state.isGenerating || state.isCancelling) return false;
  try {
    const answer = (await core.api.revert(sessionId)) as RevertAnswer;
    core.ports.track?.('Chat Rewind', {
      game_id: state.game.id,
      reverted_to_version: answer.reverted_to_version,
      with_edit: Boolean(followUpPrompt?.trim()),
      instant_rollback: answer.instant_rollback === true,
      queue_paused: answer.queue_paused === true,
    });
    if (answer.queue_paused === true) patch(core.store, { queuePaused: true });
    await handleRevert(core, answer.reverted_to_version, answer, { followUpPrompt: followUpPrompt?.trim() || undefined }, send);
    return true;
  } catch (error) {
    core.ports.log.error('[rewind] failed', error);
    return false;
  }
}

const POLL_EVERY_MS = 1500;
const MAX_POLLS = 400;

export async function openPreviewBuild(core: Core, sessionId: string): Promise<void> {
  if (!core.api || !core.store.getState().game) return;
  const token = ++core.book.previewToken;
  const live = () => !core.disposed() && core.book.previewToken === token;
  const { t } = core.ports;
  const set = (changes: Partial<typeof IDLE_PREVIEW>) =>
    live() && patch(core.store, { previewBuild: { ...core.store.getState().previewBuild, ...changes } });
  patch(core.store, { previewBuild: { ...IDLE_PREVIEW, status: 'building', sessionId } });
  let answer: Record<string, unknown>;
  try {
    answer = await core.api.previewBuild(sessionId);
  } catch (error) {
    set({ status: 'error', error: (error as Error)?.message || t('agent.previewStartFailed') });
    return;
  }
  if (answer.status === 'ready' && typeof answer.play_url === 'string') {
    set({ status: 'ready', playUrl: answer.play_url, buildHash: (answer.build_hash as string) ?? null });
    return;
  }
  if (answer.status !== 'building' || typeof answer.job_id !== 'string') {
    set({ status: 'error', error: t('agent.previewUnexpected') });
    return;
  }
  const jobId = answer.job_id;
  set({ jobId });
  for (let i = 0; i < MAX_POLLS; i++) {
    await new Promise((resolve) => core.later(() => resolve(undefined), POLL_EVERY_MS));
    if (!live()) return;
    let status: Record<string, unknown>;
    try {
      status = await core.api.previewBuildStatus(jobId);
    } catch (error) {
      set({ status: 'error', error: (error as Error)?.message || t('agent.previewPollingFailed') });
      return;
    }
    const version = typeof status.version === 'number' ? status.version : null;
    if (status.status === 'ready' && typeof status.play_url === 'string') {
      set({
        status: 'ready',
        playUrl: status.play_url,
        buildHash: (status.build_hash as string) ?? null,
        versionNumber: version ?? core.store.getState().previewBuild.versionNumber,
      });
      return;
    }
    if (status.status === 'error') {
      set({ status: 'error', error: typeof status.error === 'string' ? status.error : t('agent.previewBuildFailed') });
      return;
    }
    if (version !== null && core.store.getState().previewBuild.versionNumber === null) set({ versionNumber: version });
  }
  set({ status: 'error', error: t('agent.previewTimedOut') });
}

export function closePreviewBuild(core: Core): void {
  core.book.previewToken++;
  patch(core.store, { previewBuild: IDLE_PREVIEW });
}
