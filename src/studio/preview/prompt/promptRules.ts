// The in-game prompt's rules as plain functions: its phase, the outcome of a finished
// run, the progress it shows, the live step line and the wording of build proposals.
import type { ActivityEntry, ChatMessage, GenerationStatus } from '../../agent/types';

export type PromptPhase = 'loading' | 'error' | 'sending' | 'working' | 'done' | 'failed' | 'idle';
export type PromptOutcome = 'done' | 'failed' | null;

export function promptPhase(s: {
  hasGame: boolean;
  loadFailed: boolean;
  sending: boolean;
  generating: boolean;
  outcome: PromptOutcome;
}): PromptPhase {
  if (!s.hasGame) return s.loadFailed ? 'error' : 'loading';
  if (s.sending) return 'sending';
  if (s.generating) return 'working';
  return s.outcome ?? 'idle';
}

const FAILED = new Set(['failed', 'cancelled', 'error']);

/** How a finished run ended: the status when it is final, else the newest generation message. */
export function runOutcome(status: GenerationStatus | null | undefined, messages: ChatMessage[]): 'done' | 'failed' {
  if (status?.status === 'complete') return 'done';
  if (status?.status && FAILED.has(status.status)) return 'failed';
  const newest = [...messages].reverse().find((m) => m.message_type === 'generation');
  const metaStatus = newest?.metadata?.status;
  return typeof metaStatus === 'string' && FAILED.has(metaStatus) ? 'failed' : 'done';
}

/** A positive progress, rounded and kept below 100; none (a pulsing bar) otherwise, 0 % included. */
export function promptProgress(percent: unknown): number | null {
  if (typeof percent !== 'number' || !Number.isFinite(percent)) return null;
  const rounded = Math.min(99, Math.round(percent));
  return rounded > 0 ? rounded : null;
}

/** The run status's detail: current action, else current phase, else phase. */
export function promptDetail(status: GenerationStatus | null | undefined): string | null {
  const text = (status?.current_action || status?.current_phase || status?.phase || '').trim();
  return text || null;
}

const SKIPPED_TOOLS = /todo|task.?list/i;

/** The live step line: the newest step in progress (a helper's only when no helpers run), else a waiting line. */
export function actionLine(log: ActivityEntry[], helpersRunning: boolean): { text: string } | { key: 'helpers' | 'thinking' } {
  const recent = log.slice(-200);
  for (let i = recent.length - 1; i >= 0; i -= 1) {
    const e = recent[i];
    if (e.status !== 'in_progress' && e.status !== 'running') continue;
    if (e.tool_name && SKIPPED_TOOLS.test(e.tool_name)) continue;
    const words = (e.message ?? e.content ?? '').trim();
    if (!words) continue;
    if (helpersRunning && e.agent_id) continue;
    return { text: words };
  }
  return helpersRunning ? { key: 'helpers' } : { key: 'thinking' };
}

const CJK = /[\u3040-\u30ff\u3400-\u9fff\uac00-\ud7af]/u;

export interface ProposalWords {
  empty: string;
  /** The localized "Build:" prefix. */
  prefix: string;
  withLabel: (label: string) => string;
}

export const ENGLISH_PROPOSAL: ProposalWords = { empty: 'Build this change', prefix: 'Build:', withLabel: (label) => `Build: ${label}` };

/** The text of a build proposal's button. */
export function proposalLabel(label: string, words: ProposalWords = ENGLISH_PROPOSAL): string {
  const text = label.trim();
  if (!text) return words.empty;
  if (startsWithWord(text, 'Build')) return text;
  const bare = words.prefix.replace(/[\s:：]+$/u, '');
  if (bare && startsWithWord(text, bare)) return text;
  return words.withLabel(text);
}

function startsWithWord(text: string, word: string): boolean {
  if (text.slice(0, word.length).toLowerCase() !== word.toLowerCase()) return false;
  const next = text.charAt(word.length);
  if (!next || CJK.test(word.charAt(word.length - 1))) return true;
  return !/[\p{L}\p{N}]/u.test(next);
}
