// What every part of the studio core shares: the store, the outside world (ports) and
// the per-provider bookkeeping of runs.
import type { ApiClient } from '../../lib/api/client';
import type { AgentT } from '../agent/texts';
import type { ChatMessage } from '../agent/types';
import type { QueueOps } from '../agent/queue';
import type { StudioApi } from './studioApi';
import type { StudioStore } from './state';

export interface StudioUser {
  id: number;
  username: string;
  experiments?: { orchestration?: unknown; web_model_picker?: unknown };
  [field: string]: unknown;
}

export interface StudioPorts {
  api: ApiClient;
  t: AgentT;
  user(): StudioUser | null;
  navigate(path: string, options?: { replace?: boolean }): void;
  notifyBuildFinished(args: { gameId: number; gameName?: string | null; ok: boolean }): void;
  toast(kind: 'error' | 'warning', text: string): void;
  /** Window events for the prompt bar ("korvel:restore-prompt", "korvel:prompt-blocked"). */
  emit(name: string, detail: Record<string, unknown>): void;
  local: { get(key: string): string | null; set(key: string, value: string): void; remove(key: string): void };
  session: { get(key: string): string | null; set(key: string, value: string): void; remove(key: string): void };
  log: { info(...a: unknown[]): void; warn(...a: unknown[]): void; error(...a: unknown[]): void };
  now(): number;
  /** Whether the page is hidden (poll cadence, heartbeat). */
  hidden(): boolean;
  onVisible(listener: () => void): () => void;
  askBeforeEveryBuild: boolean;
  defaultEngineOrigin: string;
  /** Product-analytics events (those with a first-party schema reach our collector). */
  track?(name: string, props: Record<string, unknown>): void;
  /** The preview's capture, when it registered one: a data address of the shown frame. */
  captureScreenshot?(): Promise<string | null> | null;
  /** The interface language sent with a new plan. */
  language?(): string;
  /** A random number in [0, 1) (template playback's pacing). */
  random?(): number;
  /** The creation funnel's timing steps (console only). */
  funnel?: { start(): string; step(name: string, extra?: Record<string, unknown>): void; id(): string | null };
  /** Whether the main pointer is coarse (a touch device). */
  touchDevice?(): boolean;
}

export interface RunBook {
  handled: Set<string>;
  counted: Set<string>;
  ignored: Set<string>;
  startedAt: Map<string, number>;
  cancelTimer: ReturnType<typeof setTimeout> | null;
  messagesSince: string | null;
  activity: { sessionId: string | null; op: number };
  subagentsCursor: string | number | null;
  steeringMerged: boolean;
  continueInFlight: boolean;
  lastContinue: { prompt: string; message: string; options: Record<string, unknown> } | null;
  lastNewGame: { message: string; options: Record<string, unknown> } | null;
  /** An "auto" prompt's text and options, kept for a hand-off to a plan. */
  lastAuto: { message: string; options: Record<string, unknown> } | null;
  retryRecord: { gameId: number; message: string; options: Record<string, unknown> } | null;
  previewToken: number;
  firstPoll: boolean;
  idleSince: number | null;
}

export interface Core {
  store: StudioStore;
  ports: StudioPorts;
  gameId: number | null;
  api: StudioApi | null;
  book: RunBook;
  queue: QueueOps | null;
  /** Timers that leaving the page cancels. */
  later(fn: () => void, ms: number): ReturnType<typeof setTimeout>;
  disposed(): boolean;
}

export function newBook(): RunBook {
  return {
    handled: new Set(),
    counted: new Set(),
    ignored: new Set(),
    startedAt: new Map(),
    cancelTimer: null,
    messagesSince: null,
    activity: { sessionId: null, op: 0 },
    subagentsCursor: null,
    steeringMerged: false,
    continueInFlight: false,
    lastContinue: null,
    lastNewGame: null,
    lastAuto: null,
    retryRecord: null,
    previewToken: 0,
    firstPoll: true,
    idleSince: null,
  };
}

export const nowIso = (core: Core) => new Date(core.ports.now()).toISOString();

/** The card of a build that has just started, before its first step. */
export function startingBuildCard(core: Core, sessionId: string): ChatMessage {
  const t = core.ports.t;
  return {
    role: 'assistant',
    content: t('agent.startingBuild'),
    timestamp: nowIso(core),
    message_type: 'generation',
    session_id: sessionId,
    metadata: { status: 'in_progress', summary: t('agent.preparingBuild'), steps: [], activity_log: [], session_id: sessionId },
  };
}

/** A system message shown in the chat. */
export function systemMessage(core: Core, content: string, metadata?: Record<string, unknown>) {
  return { role: 'assistant' as const, content, timestamp: nowIso(core), message_type: 'system', ...(metadata ? { metadata } : {}) };
}
