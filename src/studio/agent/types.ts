// The shapes the studio keeps about one game's conversation with the agent.

export type Metadata = Record<string, unknown>;

export interface ChatMessage {
  id?: number;
  role: 'user' | 'assistant';
  content: string;
  timestamp: string;
  message_type: string;
  metadata?: Metadata;
  session_id?: string | null;
  reverted?: boolean;
  engine_prompt?: string;
}

export interface ServerMessage {
  id: number;
  role: 'user' | 'assistant';
  content: string;
  created_at: string;
  message_type?: string | null;
  metadata?: unknown;
  session_id?: string | null;
  reverted?: boolean;
}

export interface ActivityEntry {
  seq?: number;
  op?: number;
  rev?: number;
  entry_id?: string;
  agent_id?: string | null;
  type?: string;
  category?: string;
  message?: string;
  content?: string;
  icon?: string;
  timestamp?: string;
  status?: string;
  tool_use_id?: string;
  tool_name?: string;
  is_error?: boolean;
  [field: string]: unknown;
}

export interface SubagentRecord {
  key?: string;
  status?: string;
  current_action?: string;
  entries?: unknown[];
  entry_count?: number;
  started_at?: string;
  updated_at?: string;
  rev?: number;
  [field: string]: unknown;
}

export interface ContextUsage {
  used_tokens?: number;
  window_tokens?: number;
  percent?: number;
}

export interface GenerationStatus {
  session_id?: string | null;
  active?: boolean;
  status?: string;
  progress_percent?: number;
  phase?: string;
  current_phase?: string;
  phases?: unknown;
  current_action?: string;
  completed_at?: string | null;
  run_started_at?: string | null;
  run_mode?: string | null;
  error_message?: string | null;
  error_code?: string | null;
  error_ref?: string | null;
  self_reported?: boolean;
  declined_alternative?: string | null;
  game_name?: string | null;
  game_url?: string | null;
  playable?: boolean;
  build_hash?: string | null;
  build_summary?: string | null;
  build_counts?: { helpers_finished?: unknown; files_changed?: unknown } | null;
  pck_sha?: string | null;
  pck_url?: string | null;
  activity_log?: ActivityEntry[];
  activity_delta?: ActivityEntry[];
  activity_cursor?: number;
  subagents?: Record<string, SubagentRecord>;
  subagents_cursor?: string | number | null;
  context_usage?: ContextUsage | null;
  pending_question?: unknown;
  no_op_cancel?: boolean;
  stopped_unchanged?: boolean;
  project_template?: unknown;
  restored_from_cold_tier?: boolean;
  claude_session_id?: string | null;
  assets_created?: unknown;
  audio_created?: unknown;
}

export interface QueueItem {
  id: number;
  user?: { id: number; username: string; profile_picture?: string | null } | null;
  prompt: string;
  position: number;
  status: string;
  plan_first?: boolean;
  source?: string;
  sent_session_id?: string | null;
  error_message?: string | null;
  created_at?: string;
  updated_at?: string;
  edited_at?: string | null;
  sent_at?: string | null;
  style_reference_urls?: string[];
  omni_reference_url?: string | null;
  screenshot_urls?: string[];
  asset_ids?: number[];
  assets?: unknown[];
}

export interface SteeringNote {
  steer_id: string;
  kind: 'note' | 'winddown' | 'build_now';
  text: string;
  status: string;
  reason?: string | null;
  message_id?: number | null;
  session_id?: string | null;
  followup_session_id?: string | null;
  created_at: string;
}

export interface CollaborationStatus {
  owner_is_online?: boolean;
  is_owner?: boolean;
  my_role?: string;
  owner?: unknown;
  prompt_locked_by?: { id: number; username: string } | null;
  collaborators?: unknown[];
  pending_invitations?: unknown[];
}

export interface GameRecord {
  id: number;
  name?: string;
  status?: string;
  prompt?: string | null;
  template_prompt?: string | null;
  created_at?: string;
  chat_messages?: ServerMessage[];
  chat_messages_has_more?: boolean;
  engine_session_id?: string | null;
  claude_session_id?: string | null;
  plan_first?: boolean;
  download_url?: string | null;
  platform_tier?: 'desktop' | 'web';
  pck_sha?: string | null;
  pck_url?: string | null;
  engine_play_url?: string | null;
  engine_game_name?: string | null;
  engine_kind?: string | null;
  default_tier_id?: string | null;
  default_run_mode?: string | null;
  next_features?: string[];
  completed_work?: { design_phase?: string; next_phase_prompt?: { show_modal?: boolean } } | null;
  appearance_rebuild_pending?: boolean;
  game_type?: string | null;
  [field: string]: unknown;
}

export interface PollAnswer {
  generation?: GenerationStatus | null;
  queue: { items: QueueItem[]; paused?: boolean };
  steer_on_send?: boolean;
  steering?: SteeringNote[];
  collaboration?: CollaborationStatus | null;
  new_messages?: ServerMessage[];
  server_time?: string;
}
