// The shapes of the chat timeline: one flat, ordered list of a game's conversation,
// read from the API server in pages and changes.
import type { ActivityEntry, ServerMessage } from '../agent/types';

export interface TimelineItem {
  id: string;
  /** Ordering key, compared as plain text. */
  pos: string;
  kind: string;
  run?: string | null;
  reverted?: boolean;
  chat?: ServerMessage;
  end_type?: 'plan' | 'question' | 'answer' | 'summary' | string;
  entry?: ActivityEntry & { block_id?: string };
  time?: string;
  seq?: number;
  op?: number;
  rev?: number;
  launch_id?: string;
  message?: Record<string, unknown>;
  [field: string]: unknown;
}

export interface PendingSteer {
  steer_id: string;
  content?: string;
  status?: string;
  message_id?: number | null;
}

export interface RunRecord {
  live?: boolean;
  run_mode?: string;
  pending_steers?: PendingSteer[];
  plan?: { message_id?: number; status?: string } | null;
  questions?: { message_id?: number; answered?: boolean }[];
  current_action?: string | null;
  [field: string]: unknown;
}

export interface HelperCard {
  launch_id: string;
  rev?: number;
  agent_id?: string;
  subagent_type?: string;
  description?: string;
  mode?: string;
  status?: string;
  started_at?: string;
  ended_at?: string | null;
  current_action?: string | null;
  entry_count?: number;
  usage?: unknown;
  result_summary?: string | null;
  [field: string]: unknown;
}

export interface TimelinePage {
  contract?: string;
  items?: unknown[];
  runs?: Record<string, RunRecord>;
  cards?: Record<string, HelperCard>;
  changes?: string | null;
  revert_mark?: unknown;
  before?: string | null;
}

export interface TimelineChanges {
  contract?: string;
  reload?: boolean;
  removed_runs?: string[];
  items?: unknown[];
  runs?: Record<string, RunRecord>;
  cards?: Record<string, HelperCard>;
  cursor?: string | null;
  revert_mark?: unknown;
}

export interface Placeholder {
  id: string;
  nonce: string;
  content: string;
  metadata: { assets?: unknown; reference_games?: unknown } | null;
  /** Highest user-side chat message id when the prompt was sent. */
  floor: number;
  /** Request count at which the send was taken as ended, or null. */
  endedAfterAsk: number | null;
  liveRunAtSend: string | null;
}

export interface TimelineSnapshot {
  items: readonly TimelineItem[];
  runs: Readonly<Record<string, RunRecord>>;
  cards: Readonly<Record<string, HelperCard>>;
  liveRun: string | null;
  loaded: boolean;
  hasOlder: boolean;
  incompatible: boolean;
  placeholders: readonly Placeholder[];
}

export type PageMode = 'newest' | 'replace' | 'older';
export type ChangesResult = 'ok' | 'reload' | 'incompatible';

export interface PageRequest {
  before?: string;
  units?: number;
  page_size?: number;
  run?: string;
}

export interface TimelineScope {
  /** A helper agent's own timeline, by its launch id. */
  helper?: string | null;
}

export interface TimelineClient {
  page(request: PageRequest, scope?: TimelineScope): Promise<TimelinePage>;
  changes(cursor: string): Promise<TimelineChanges>;
}
