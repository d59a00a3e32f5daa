// The create home's calls: the automatic router and the concepts.
import { api, withBusyRetry } from '../../lib/api';
import type { Concept } from './ideas';

export interface GenerateBody {
  prompt: string;
  style_reference_urls: string[];
  omni_reference_url: string | null;
  asset_ids: number[];
  plan_first: false;
  run_mode: 'auto' | 'agent';
  tier: string | null;
  platform_tier: 'web';
  ui_source?: 'proposal';
  stream: true;
  funnel_id: string;
  touch_device?: true;
}

export interface GenerateAnswer {
  route?: 'guide' | 'plan_chat' | 'plan' | 'talk' | 'build' | 'steer';
  game_id?: number;
  prompt?: string;
  answer?: string;
  build_suggestion?: string;
  build_label?: string;
  ignored_image_urls?: string[];
  image_warning?: string;
}

export function generate(body: GenerateBody): Promise<GenerateAnswer> {
  return withBusyRetry(() => api.post<GenerateAnswer>('/games/generate/', body, { timeout: 75_000, quiet503: true }));
}

export async function fetchConcepts(): Promise<Concept[]> {
  const body = await api.get<{ concepts?: Concept[] }>('/games/explore-concepts/');
  return (body?.concepts ?? []).filter((c) => typeof c?.src === 'string' && c.src !== '' && typeof c.prompt === 'string');
}
