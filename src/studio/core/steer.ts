// Steering the running agent: a message handed over between two of its steps, notes,
// and the wind-down and play-test requests.
import { bodyOf, statusOf } from '../../lib/api/errors';
import { imageItem, refusedImages, safetyRefusal } from '../agent/failures';
import { localSteerId } from '../agent/localIds';
import { lastIndexWhere, mergeServerMessages } from '../agent/messages';
import type { ActivityEntry, SteeringNote } from '../agent/types';
import { nowIso, type Core } from './context';
import type { SendOptions, SendResult } from './dispatch';
import { becomeCurrent } from './lifecycle';
import { patch, updateMessages } from './state';

function setNotes(core: Core, change: (notes: SteeringNote[]) => SteeringNote[]) {
  const held = core.store.getState().steeringNotes;
  const next = change(held);
  if (next !== held) patch(core.store, { steeringNotes: next });
}

function confirmNote(core: Core, localId: string | null, steer: Record<string, unknown>) {
  const serverId = String(steer.steer_id ?? '');
  if (!serverId) return;
  setNotes(core, (notes) => {
    if (notes.some((n) => n.steer_id === serverId)) return notes.filter((n) => n.steer_id !== localId);
    const fields = {
      steer_id: serverId,
      status: String(steer.status ?? 'pending'),
      message_id: (steer.message_id as number) ?? null,
      session_id: (steer.session_id as string) ?? null,
    };
    if (localId && notes.some((n) => n.steer_id === localId)) return notes.map((n) => (n.steer_id === localId ? { ...n, ...fields } : n));
    return [...notes, { kind: 'note', text: '', created_at: nowIso(core), ...fields } as SteeringNote];
  });
  updateMessages(core.store, (messages) => {
    const at = localId
      ? messages.findIndex((m) => m.metadata?.steer_id === localId)
      : lastIndexWhere(messages, (m) => m.role === 'user' && m.id === undefined);
    if (at < 0) return messages;
    const copy = [...messages];
    copy[at] = { ...copy[at], metadata: { ...copy[at].metadata, steering: true, steer_id: serverId } };
    return copy;
  });
}

/** A continue answered with route "steer" (from an ordinary dispatch). */
export function handleSteerAnswer(core: Core, answer: Record<string, unknown>): void {
  patch(core.store, { isRouting: false });
  const steer = (answer.steer ?? {}) as Record<string, unknown>;
  confirmNote(core, null, steer);
}

/** The continue body that hands a message to the running agent. */
function steerBody(s: ReturnType<Core['store']['getState']>, trimmed: string, o: SendOptions): Record<string, unknown> {
  const body: Record<string, unknown> = {
    prompt: trimmed,
    steer: true,
    style_reference_urls: o.styleReferenceUrls ?? [],
    omni_reference_url: o.omniReferenceUrl ?? null,
    asset_ids: o.assetIds ?? [],
    screenshot_urls: o.screenshotUrls ?? [],
    run_mode: o.runMode ?? 'agent',
    stream: true,
    auto_rebuild: false,
  };
  if (o.runMode === 'auto' && o.uiSource) body.ui_source = o.uiSource;
  if (s.claudeSessionId) body.claude_session_id = s.claudeSessionId;
  return body;
}

const isBusyRefusal = (error: unknown) => {
  const body = bodyOf(error);
  return statusOf(error) === 409 && (body.code === 'generation_in_progress' || body.error === 'generation_in_progress');
};

export async function steerMessage(core: Core, text: string, o: SendOptions): Promise<SendResult> {
  const s = core.store.getState();
  const trimmed = text.trim();
  const hasMedia = Boolean(o.styleReferenceUrls?.length || o.omniReferenceUrl || o.screenshotUrls?.length || o.assetIds?.length);
  if (!s.steerOnSend || !s.game || !core.api || (!trimmed && !hasMedia)) return 'failed';
  const localId = localSteerId(core.ports.now());
  const created = nowIso(core);
  setNotes(core, (n) => [...n, { steer_id: localId, kind: 'note', text: trimmed, status: 'pending', created_at: created }]);
  const attachments = [
    ...(o.styleReferenceUrls ?? []).map((url) => ({ kind: 'style', url })),
    ...(o.omniReferenceUrl ? [{ kind: 'omni', url: o.omniReferenceUrl }] : []),
    ...(o.screenshotUrls ?? []).map((url) => ({ kind: 'screenshot', url })),
  ];
  updateMessages(core.store, (m) => [
    ...m,
    {
      role: 'user',
      content: trimmed,
      timestamp: created,
      message_type: 'text',
      metadata: {
        steering: true,
        steer_id: localId,
        ...(attachments.length ? { image_attachments: attachments } : {}),
        ...(o.__assetMeta?.length ? { assets: o.__assetMeta } : {}),
      },
    },
  ]);
  const dropLocal = () => {
    setNotes(core, (n) => n.filter((x) => x.steer_id !== localId));
    updateMessages(core.store, (m) => m.filter((x) => x.metadata?.steer_id !== localId || x.id !== undefined));
  };
  try {
    const body = steerBody(s, trimmed, o);
    const answer = await core.api.continue(body);
    if (answer.route === 'steer' || answer.steer) {
      confirmNote(core, localId, (answer.steer ?? {}) as Record<string, unknown>);
      return 'steered';
    }
    dropLocal();
    if (Array.isArray(answer.messages)) {
      updateMessages(core.store, (m) => mergeServerMessages(m, answer.messages as never));
      return 'steered';
    }
    if (typeof answer.session_id === 'string') becomeCurrent(core, answer.session_id);
    return 'dispatched';
  } catch (error) {
    dropLocal();
    const body = bodyOf(error);
    if (isBusyRefusal(error)) {
      return (await core.queue?.queueMessage(text, o)) ? 'queued' : 'failed';
    }
    const refused = refusedImages(error);
    if (refused) {
      core.ports.toast('error', core.ports.t('agent.imageRejected', { item: imageItem(refused, core.ports.t) }));
      return 'failed';
    }
    const refusal = safetyRefusal(error);
    if (refusal && o.source === 'chat-input' && trimmed) {
      core.ports.emit('korvel:prompt-blocked', { gameId: s.game.id, text: trimmed, message: refusal.message });
    } else {
      core.ports.toast('error', typeof body.message === 'string' && body.message ? body.message : core.ports.t('agent.steerError'));
    }
    return 'failed';
  }
}

/** How a message posted straight to the running agent ended. */
export type DirectSteerResult = 'steered' | 'dispatched' | 'kept' | 'blocked' | 'failed';

/**
 * Posts a message to the running agent without the steering bookkeeping (for games
 * whose steer-on-send is off). A run that no longer takes messages answers 409: the
 * caller keeps the text for the user instead of queueing it.
 */
export async function steerDirect(core: Core, text: string, o: SendOptions): Promise<DirectSteerResult> {
  const s = core.store.getState();
  const trimmed = text.trim();
  if (!s.game || !core.api || !trimmed) return 'failed';
  try {
    const answer = await core.api.continue(steerBody(s, trimmed, o));
    return answer.route === 'steer' || answer.route === 'guide' || answer.steer || answer.guide ? 'steered' : 'dispatched';
  } catch (error) {
    if (isBusyRefusal(error)) return 'kept';
    const refusal = safetyRefusal(error);
    if (refusal) {
      core.ports.emit('korvel:prompt-blocked', { gameId: s.game.id, text: trimmed, message: refusal.message });
      return 'blocked';
    }
    return 'failed';
  }
}

export async function sendNote(core: Core, text: string): Promise<boolean> {
  const trimmed = text.trim();
  if (!core.api || !core.store.getState().game || !trimmed) return false;
  const localId = localSteerId(core.ports.now());
  setNotes(core, (n) => [...n, { steer_id: localId, kind: 'note', text: trimmed, status: 'pending', created_at: nowIso(core) }]);
  try {
    const answer = await core.api.steer({ kind: 'note', text: trimmed });
    setNotes(core, (n) => n.map((x) => (x.steer_id === localId ? { ...x, steer_id: answer.steer_id, status: answer.status } : x)));
    return true;
  } catch (error) {
    setNotes(core, (n) => n.filter((x) => x.steer_id !== localId));
    const body = bodyOf(error);
    const t = core.ports.t;
    core.ports.toast(
      'error',
      typeof body.message === 'string' && body.message
        ? body.message
        : statusOf(error) === 429
          ? t('agent.noteRateLimited')
          : t('agent.noteFailed'),
    );
    return false;
  }
}

let receiptCounter = 0;

function addReceipt(core: Core, text: string, failed: boolean) {
  const cards = core.store.getState().messages.filter((m) => m.message_type === 'generation');
  const log = (cards[cards.length - 1]?.metadata?.activity_log ?? []) as ActivityEntry[];
  const top = log.reduce((max, r) => (typeof r.seq === 'number' && r.seq > max ? r.seq : max), 0);
  const receipt: ActivityEntry = {
    seq: top + 0.5,
    op: 0,
    rev: 0,
    agent_id: null,
    entry_id: `local-steer-${++receiptCounter}`,
    type: 'system',
    category: 'system',
    message: text,
    content: text,
    icon: failed ? '⚠️' : '✅',
    ...(failed ? { is_error: true } : {}),
    timestamp: nowIso(core),
  };
  patch(core.store, { steerReceipts: [...core.store.getState().steerReceipts, receipt] });
}

async function steerKind(core: Core, kind: 'winddown' | 'build_now'): Promise<boolean> {
  if (!core.api) return false;
  const t = core.ports.t;
  try {
    await core.api.steer({ kind });
    if (kind === 'winddown') patch(core.store, { windingDown: true });
    addReceipt(core, kind === 'winddown' ? t('agent.wrapUpRequested') : t('agent.playTestRequested'), false);
    return true;
  } catch {
    addReceipt(core, t('agent.agentUnreachable'), true);
    return false;
  }
}

export const windDown = (core: Core) => steerKind(core, 'winddown');
export const requestBuild = (core: Core) => steerKind(core, 'build_now');
