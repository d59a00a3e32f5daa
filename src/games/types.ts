// The shapes of the signed-in user's own games as the API server gives them.

export type RunState = 'idle' | 'building' | 'queued' | 'needs_input' | 'plan_ready' | 'failed' | 'paused' | (string & {});

export interface RunDetail {
  error_code?: string;
  error?: string;
  [key: string]: unknown;
}

export interface GameRow {
  id: number;
  name: string;
  visibility: string;
  run_state: RunState;
  run_detail: RunDetail | null;
  run_mode: string | null;
  edited_at: string | null;
  published_at: string | null;
  play_url: string | null;
  store_url: string | null;
  next_milestone: { key: string; [key: string]: unknown } | null;
  plan_id?: number | null;
  [key: string]: unknown;
}

export interface HomeSummary {
  state: string;
  continue_playing: unknown[];
  games: GameRow[];
  building: GameRow[];
  [key: string]: unknown;
}

export interface GameCounts {
  all: number;
  live: number;
  drafts: number;
  private: number;
  plans: number;
  archived: number;
}

export interface GameListPage {
  kind: string;
  results: GameRow[];
  next: string | null;
}

export interface GameOverview {
  game: GameRow;
  [key: string]: unknown;
}

export const LIST_FILTERS = ['all', 'live', 'drafts', 'private', 'plans', 'archived'] as const;
export type ListFilter = (typeof LIST_FILTERS)[number];
