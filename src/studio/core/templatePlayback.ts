// Playing back a template's recorded build: a game made from a template already has its
// build, so the studio replays the record at a human pace instead of running the agent.
import type { ActivityEntry, ChatMessage, GameRecord } from '../agent/types';
import { nowIso, startingBuildCard, systemMessage, type Core } from './context';
import { showBuild } from '../agent/builds';
import { patch, updateMessages } from './state';

const FIRST_DELAY_MS = 500;
const DEFAULT_STEP_MS = 2000;
const SETTLE_MS = 2000;

type RecordedEntry = ActivityEntry & { delay_ms?: number };

/** The entries of a recorded build: objects only. */
export function recordedEntries(log: readonly unknown[]): RecordedEntry[] {
  return log.filter((e): e is RecordedEntry => typeof e === 'object' && e !== null && !Array.isArray(e));
}

/** When each entry appears, in ms from the start: 500 ms, then each delay scaled by 0.7–1.3. */
export function playbackTimes(entries: readonly RecordedEntry[], random: () => number): number[] {
  let at = FIRST_DELAY_MS;
  return entries.map((e) => {
    const delay = typeof e.delay_ms === 'number' && Number.isFinite(e.delay_ms) && e.delay_ms >= 0 ? e.delay_ms : DEFAULT_STEP_MS;
    at += delay * (0.7 + 0.6 * random());
    return Math.round(at);
  });
}

const messageOf = (e: RecordedEntry) => (typeof e.message === 'string' ? e.message : '');

/** The finished record as the server keeps it: every entry complete, no pacing. */
export function finishedRecord(entries: readonly RecordedEntry[], sessionId: string, completed: string) {
  const log = entries.map(({ delay_ms: _delay, ...rest }) => ({ ...rest, status: 'complete' }));
  const last = entries.length ? messageOf(entries[entries.length - 1]) : '';
  return {
    status: 'complete',
    summary: last || completed,
    steps: entries.map(messageOf).filter(Boolean),
    activity_log: log,
    session_id: sessionId,
  };
}

function updateCard(core: Core, sessionId: string, change: (meta: Record<string, unknown>) => Record<string, unknown>) {
  updateMessages(core.store, (messages) =>
    messages.map((m) => (m.session_id === sessionId && m.message_type === 'generation' ? { ...m, metadata: change(m.metadata ?? {}) } : m)),
  );
}

async function saveRecord(core: Core, prompt: string, card: ChatMessage, record: Record<string, unknown>) {
  const api = core.api;
  if (!api) return;
  try {
    await api.saveMessage({ role: 'user', content: prompt, message_type: 'text', session_id: card.session_id, metadata: {} });
    await api.saveMessage({
      role: 'assistant',
      content: card.content,
      message_type: 'generation',
      session_id: card.session_id,
      metadata: record,
    });
  } catch (error) {
    core.ports.log.warn('[template] saving the recorded build failed', error);
  }
}

/** Replays a recorded build once the game is held. Leaving the page cancels the steps. */
export function playTemplate(core: Core, game: GameRecord, log: readonly unknown[]): void {
  const t = core.ports.t;
  const entries = recordedEntries(log);
  const sessionId = `template-${game.id}`;
  const prompt = game.prompt || game.template_prompt || t('agent.buildingYourGame');
  const card = startingBuildCard(core, sessionId);
  patch(core.store, {
    suppressChatEmptyState: true,
    isGenerating: true,
    sessionId,
    messages: [{ role: 'user', content: prompt, timestamp: nowIso(core), message_type: 'text' }, card],
  });
  void saveRecord(core, prompt, card, finishedRecord(entries, sessionId, t('agent.buildCompleted')));

  const times = playbackTimes(entries, core.ports.random ?? Math.random);
  entries.forEach((entry, i) => {
    core.later(() => {
      const last = i === entries.length - 1;
      const { delay_ms: _delay, ...shown } = entry;
      updateCard(core, sessionId, (meta) => {
        const held = (meta.activity_log as ActivityEntry[] | undefined) ?? [];
        const steps = (meta.steps as string[] | undefined) ?? [];
        const message = messageOf(entry);
        return {
          ...meta,
          activity_log: [
            ...held.map((e) => (e.status === 'in_progress' ? { ...e, status: 'complete' } : e)),
            { ...shown, status: last ? 'complete' : 'in_progress' },
          ],
          summary: message || meta.summary,
          steps: message ? [...steps, message] : steps,
        };
      });
    }, times[i]);
  });

  core.later(
    () => {
      patch(core.store, { isGenerating: false });
      updateCard(core, sessionId, (meta) => ({ ...meta, status: 'complete', summary: t('agent.buildCompleted') }));
      updateMessages(core.store, (m) => [...m, systemMessage(core, t('agent.gameReady'))]);
      const url = core.store.getState().game?.download_url ?? game.download_url;
      if (url) patch(core.store, { build: showBuild(core.store.getState().build, url) });
    },
    (times.at(-1) ?? 0) + SETTLE_MS,
  );
}
