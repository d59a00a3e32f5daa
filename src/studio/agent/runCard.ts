// A run's live card in the chat: turning a status report into card metadata, and
// writing it over the card without touching it when nothing the card shows changed.
import { mergeActivity, mergeSubagents, subagentSignature } from './activity';
import { failureText } from './failures';
import { findGenerationIndex } from './messages';
import type { AgentT } from './texts';
import type { ActivityEntry, ChatMessage, ContextUsage, GenerationStatus, Metadata } from './types';

const FINAL_OR_WAITING = new Set(['cancelled', 'failed', 'complete', 'awaiting_input', 'awaiting_approval']);

function progressLines(entries: readonly ActivityEntry[]): string[] {
  const seen = new Set<string>();
  const lines: string[] = [];
  for (const e of entries) {
    const message = typeof e.message === 'string' ? e.message.trim() : '';
    if (!message || e.icon === '💬' || message.startsWith('💬')) continue;
    const category = typeof e.category === 'string' ? e.category.toLowerCase() : '';
    if (category === 'thinking' || category === 'internal') continue;
    if (seen.has(message)) continue;
    seen.add(message);
    lines.push(message);
  }
  return lines;
}

function defaultSummary(status: string, report: GenerationStatus, t: AgentT): string {
  switch (status) {
    case 'complete':
      if (report.run_mode === 'trailer') return t('agent.mediaReady');
      if (report.run_mode === 'canvas') return t('agent.artReady');
      return t('agent.buildCompleted');
    case 'cancelled':
      return t('agent.generationCancelled');
    case 'failed':
      return failureText(report, t).text;
    case 'awaiting_input':
      return t('agent.waitingForAnswer');
    case 'awaiting_approval':
      return t('agent.planReady');
    default:
      return t('agent.preparingBuild');
  }
}

export function cardMetadata(
  report: GenerationStatus,
  t: AgentT,
  defaultStatus = 'in_progress',
  now: () => string = () => new Date().toISOString(),
): Metadata {
  const entries = mergeActivity([], report.activity_delta ?? report.activity_log ?? []);
  const steps = progressLines(entries);
  const status = report.status && FINAL_OR_WAITING.has(report.status) ? report.status : defaultStatus;
  const meta: Metadata = {
    status,
    summary: steps.length > 0 ? steps[steps.length - 1] : defaultSummary(status, report, t),
    steps,
    activity_log: entries,
    updated_at: now(),
    session_id: report.session_id,
  };
  if (report.run_mode === 'plan' || report.run_mode === 'talk') meta.talk = true;
  if (report.run_mode === 'trailer') meta.trailer = true;
  if (report.run_mode === 'canvas') meta.canvas = true;
  if (report.stopped_unchanged) meta.stopped_unchanged = true;
  if (status === 'failed') {
    meta.error_ref = report.error_ref;
    meta.error_code = failureText(report, t).code;
    if (report.self_reported === true) meta.self_reported = true;
  }
  if (report.subagents && Object.keys(report.subagents).length > 0) meta.subagents = report.subagents;
  if (report.context_usage && typeof report.context_usage.window_tokens === 'number') meta.context_usage = report.context_usage;
  return meta;
}

const linesOf = (m: Metadata | undefined): string[] => (Array.isArray(m?.steps) ? (m!.steps as string[]) : []);
const logOf = (m: Metadata | undefined): ActivityEntry[] => (Array.isArray(m?.activity_log) ? (m!.activity_log as ActivityEntry[]) : []);
const usedTokens = (m: Metadata | undefined) => (m?.context_usage as ContextUsage | undefined)?.used_tokens;

/** Writes card metadata over the session's card (appending one when it has none). */
export function upsertCard(
  messages: ChatMessage[],
  sessionId: string,
  meta: Metadata,
  t: AgentT,
  now: () => string = () => new Date().toISOString(),
): ChatMessage[] {
  const index = findGenerationIndex(messages, sessionId);
  if (index < 0) {
    const card: ChatMessage = {
      role: 'assistant',
      content: t('agent.workingOnYourGame'),
      timestamp: now(),
      message_type: 'generation',
      session_id: sessionId,
      metadata: meta,
    };
    return [...messages, card];
  }
  const old = messages[index];
  const oldMeta = old.metadata ?? {};
  const truncated = oldMeta.activity_log_truncated === true;
  const oldLines = linesOf(oldMeta);
  const steps = [...oldLines, ...linesOf(meta).filter((l) => !oldLines.includes(l))];
  const newLog = logOf(meta);
  const log = truncated ? mergeActivity([], newLog) : mergeActivity(logOf(oldMeta), newLog);
  const subagents = mergeSubagents(oldMeta.subagents as never, meta.subagents as never);
  const status = meta.status as string;
  const summary = status === 'in_progress' && steps.length > 0 ? steps[steps.length - 1] : (meta.summary as string);
  const unchanged =
    !truncated &&
    oldMeta.status === status &&
    oldMeta.summary === summary &&
    oldLines.length === steps.length &&
    log === logOf(oldMeta) &&
    subagentSignature(oldMeta.subagents as never) === subagentSignature(subagents) &&
    usedTokens(oldMeta) === (usedTokens(meta) ?? usedTokens(oldMeta));
  if (unchanged) return messages;
  const next: Metadata = { ...oldMeta, ...meta, steps, activity_log: log, summary };
  delete next.activity_log_truncated;
  if (subagents) next.subagents = subagents;
  if (oldMeta.talk) next.talk = true;
  if (oldMeta.trailer || meta.trailer) next.trailer = true;
  if (oldMeta.canvas || meta.canvas) next.canvas = true;
  if (oldMeta.action === 'compact') next.action = 'compact';
  if (oldMeta.stopped_unchanged) next.stopped_unchanged = true;
  if (!meta.context_usage && oldMeta.context_usage) next.context_usage = oldMeta.context_usage;
  const list = [...messages];
  list[index] = { ...old, metadata: next };
  return list;
}

/** Sets the status (and optionally summary) of the session's card. */
export function setCardStatus(messages: ChatMessage[], sessionId: string, status: string, summary?: string): ChatMessage[] {
  const index = findGenerationIndex(messages, sessionId);
  if (index < 0) return messages;
  const old = messages[index];
  if (old.metadata?.status === status && (summary === undefined || old.metadata?.summary === summary)) return messages;
  const list = [...messages];
  list[index] = { ...old, metadata: { ...old.metadata, status, ...(summary !== undefined ? { summary } : {}) } };
  return list;
}

/** The context-window gauge from the newest card that carries a window size. */
export function contextUsageOf(messages: readonly ChatMessage[]): ContextUsage | null {
  const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
  for (let i = messages.length - 1; i >= 0; i--) {
    const m = messages[i];
    if (m.message_type !== 'generation' || !m.metadata) continue;
    const usage = m.metadata.context_usage as ContextUsage | undefined;
    if (usage && typeof usage.window_tokens === 'number') return usage;
    if (m.metadata.context_window_tokens !== undefined && num(m.metadata.context_window_tokens) > 0) {
      return {
        used_tokens: num(m.metadata.context_used_tokens),
        window_tokens: num(m.metadata.context_window_tokens),
        percent: num(m.metadata.context_percent),
      };
    }
  }
  return null;
}

/** Build-ready note of a status report: collapsed summary and whole positive counts. */
export function buildNoteOf(report: GenerationStatus): {
  summary: string;
  counts: { helpers_finished: number; files_changed: number } | null;
} {
  const summary = (report.build_summary ?? '')
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/[.。]+$/, '');
  const c = report.build_counts;
  const whole = (v: unknown) => (typeof v === 'number' && v > 0 ? Math.floor(v) : 0);
  const counts =
    c && typeof c.helpers_finished === 'number' && typeof c.files_changed === 'number'
      ? { helpers_finished: whole(c.helpers_finished), files_changed: whole(c.files_changed) }
      : null;
  return { summary, counts };
}
