// What goes wrong when a prompt is sent: a refusal or a failed request becomes an error
// message (or a retryable one for refused pictures), images the server left out are
// dropped from the kept request, and an unanswered continue is settled after a while.
import { ignoredImages, imageItem, refusedImages, safetyRefusal, sendFailure } from '../agent/failures';
import { lastIndexWhere } from '../agent/messages';
import { nowIso, systemMessage, type Core } from './context';
import type { SendOptions, SendResult } from './dispatch';
import { patch, updateMessages } from './state';

const CONTINUE_SETTLE_MS = 30_000;

export function isTimeout(error: unknown): boolean {
  const e = error as { response?: unknown; code?: string };
  return !e?.response && e?.code === 'ECONNABORTED';
}

export function addError(core: Core, worded: { text: string; code?: string; ref?: string; detail?: string }) {
  updateMessages(core.store, (m) => [
    ...m,
    systemMessage(core, worded.text, {
      status: 'failed',
      system_error: true,
      summary: worded.text,
      steps: [],
      updated_at: nowIso(core),
      error_code: worded.code ?? null,
      error_ref: worded.ref ?? null,
      error_detail: worded.detail ?? null,
    }),
  ]);
}

export function handleIgnored(core: Core, body: unknown, record: 'lastContinue' | 'lastNewGame') {
  const ignored = ignoredImages(body);
  if (!ignored) return;
  core.ports.toast('warning', ignored.warning ?? core.ports.t('agent.imageIgnored', { item: imageItem(ignored.urls, core.ports.t) }));
  const kept = core.book[record];
  if (kept && ignored.urls.length)
    kept.options = withoutImages(kept.options as SendOptions, new Set(ignored.urls)) as Record<string, unknown>;
}

/** Options with the given image addresses taken out. */
function withoutImages(o: SendOptions, drop: ReadonlySet<string>): SendOptions {
  return {
    ...o,
    styleReferenceUrls: (o.styleReferenceUrls ?? []).filter((u) => !drop.has(u)),
    omniReferenceUrl: o.omniReferenceUrl && drop.has(o.omniReferenceUrl) ? null : o.omniReferenceUrl,
    screenshotUrls: (o.screenshotUrls ?? []).filter((u) => !drop.has(u)),
  };
}

/** A refused-images failure: a retryable message; true when handled. */
export function handleRefusedImages(core: Core, error: unknown, text: string, o: SendOptions): boolean {
  const urls = refusedImages(error);
  if (urls === null) return false;
  const refused = new Set(urls);
  const game = core.store.getState().game;
  const retry = withoutImages(o, refused);
  retry.screenshotUrls = retry.screenshotUrls!.filter((u) => !(u.startsWith('data:') && !u.startsWith('data:image/')));
  const all = [...(o.styleReferenceUrls ?? []), ...(o.omniReferenceUrl ? [o.omniReferenceUrl] : []), ...(o.screenshotUrls ?? [])];
  if (all.every((u) => refused.has(u)) || urls.some((u) => u.startsWith('data:'))) retry.__noAutoScreenshot = true;
  core.book.retryRecord = game ? { gameId: game.id, message: text, options: retry as Record<string, unknown> } : null;
  const t = core.ports.t;
  updateMessages(core.store, (messages) => [
    ...messages.map((m) =>
      m.metadata?.rejected_images
        ? { ...m, metadata: { ...m.metadata, rejected_images: { ...(m.metadata.rejected_images as object), retryable: false } } }
        : m,
    ),
    systemMessage(core, t('agent.imageRejected', { item: imageItem(urls, t) }), {
      status: 'failed',
      system_error: true,
      rejected_images: { urls, retryable: Boolean(core.book.retryRecord) },
    }),
  ]);
  return true;
}

export function continueFailed(core: Core, error: unknown, text: string, o: SendOptions): SendResult {
  patch(core.store, { isRouting: false });
  handleIgnored(core, (error as { response?: { data?: unknown } })?.response?.data, 'lastContinue');
  const sessionAtSend = core.store.getState().sessionId;
  if (isTimeout(error)) {
    core.ports.log.warn('[continue] dispatch ACK timed out — deferring to studio-poll for the real state');
    core.later(() => {
      const s = core.store.getState();
      if (s.sessionId === sessionAtSend && s.isGenerating) {
        core.ports.log.warn('[continue] no session materialised after ACK timeout — settling UI');
        patch(core.store, { isGenerating: false });
        updateMessages(core.store, (m) => [...m, systemMessage(core, core.ports.t('agent.dispatchTimedOut'))]);
      }
    }, CONTINUE_SETTLE_MS);
    return 'failed';
  }
  const status = (error as { response?: { status?: number } })?.response?.status;
  const fromBar = o.source === 'chat-input';
  if (!fromBar && status === 409) {
    void core.api!.game().then(
      (game) => {
        if (game.status !== 'processing') refuse(core, error, text, o, fromBar);
      },
      () => refuse(core, error, text, o, fromBar),
    );
    return 'failed';
  }
  refuse(core, error, text, o, fromBar);
  return 'failed';
}

function refuse(core: Core, error: unknown, text: string, o: SendOptions, fromBar: boolean): void {
  patch(core.store, { isGenerating: false });
  if (o.source === 'plan-approval') undoPlanApproval(core);
  if (handleRefusedImages(core, error, text, o)) return;
  addError(core, sendFailure(error, core.ports.t));
  if (fromBar) {
    const refusal = safetyRefusal(error);
    const gameId = core.store.getState().game?.id;
    if (refusal && text.trim()) core.ports.emit('korvel:prompt-blocked', { gameId, text, message: refusal.message });
    core.ports.emit('korvel:restore-prompt', { gameId, text, referenceGames: o.referenceGames ?? [] });
  }
}

function undoPlanApproval(core: Core) {
  updateMessages(core.store, (messages) => {
    let planAt = -1;
    for (let i = messages.length - 1; i >= 0; i--)
      if (messages[i].message_type === 'plan' && !messages[i].reverted) {
        planAt = i;
        break;
      }
    const approvalAt = lastIndexWhere(messages, (m) => m.role === 'user' && m.id === undefined && m.engine_prompt !== undefined);
    return messages
      .map((m, i) => (i === planAt ? { ...m, metadata: { ...m.metadata, plan_status: 'pending' } } : m))
      .filter((_, i) => i !== approvalAt);
  });
}
