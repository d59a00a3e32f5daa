// The game design plan as the API server gives it.

export const PLAN_SECTIONS = ['idea', 'gameplay', 'direction', 'world', 'look'] as const;
export type PlanSection = (typeof PLAN_SECTIONS)[number];

export type ImageKind = 'sheet' | 'key_art' | 'focus' | 'strip_a' | 'strip_b' | 'scene';
export type ReviewLayout = 'sheet' | 'flow' | 'cards';
export const REVIEW_LAYOUTS: readonly ReviewLayout[] = ['sheet', 'flow', 'cards'];

export interface PlanMessage {
  id: number;
  role: 'user' | 'assistant';
  content: string;
  chips?: string[];
  created_at?: string;
}

export interface PlanImage {
  kind: ImageKind | string;
  status: 'queued' | 'running' | 'done' | 'failed' | string;
  url?: string | null;
}

export interface Plan {
  id: number;
  status: string;
  title?: string | null;
  summary?: string | null;
  initial_prompt?: string | null;
  source?: string;
  messages: PlanMessage[];
  progress?: Partial<Record<PlanSection, string>>;
  images?: PlanImage[];
  brief?: {
    idea?: { title?: string; logline?: string; genre?: string; tags?: string[] };
    gameplay?: { perspective?: string };
    world?: { setting?: string; progression?: string; scope?: string; key_items?: string[] };
    direction?: { theme?: string; tone?: string };
  };
  art_direction?: { style?: string; palette?: Record<string, string[]> };
  review_layout?: string;
  game_id?: number | null;
  style_reference_urls?: string[];
  omni_reference_url?: string | null;
  asset_ids?: number[];
  key_art_url?: string | null;
  prompt_preview?: string | null;
}
