// Plans on the API server.
import { api, apiPath, seg, withBusyRetry } from '../lib/api';
import type { Plan } from './types';

export interface NewPlan {
  source: string;
  prompt: string;
  style_reference_urls?: string[];
  omni_reference_url?: string;
  asset_ids?: number[];
  language: string;
}

export const createPlan = (body: NewPlan) => api.post<Plan>('/plans/', body);

export const fetchPlan = (id: number, signal?: AbortSignal) => api.get<Plan>(apiPath`/plans/${seg.id(id)}/`, { signal });

export const renamePlan = (id: number, title: string) => api.patch<Plan>(apiPath`/plans/${seg.id(id)}/`, { title });

export const deletePlan = (id: number) => api.delete<unknown>(apiPath`/plans/${seg.id(id)}/`);

export async function fetchOpenPlans(limit: number): Promise<Plan[]> {
  const body = await api.get<{ results?: Plan[] } | Plan[]>('/plans/', { params: { open: 1, limit } });
  const list = Array.isArray(body) ? body : Array.isArray(body?.results) ? body.results : [];
  return list.slice(0, limit);
}

export async function fetchPlanLinks(): Promise<Map<number, number>> {
  const body = await api.get<{ links?: { game_id: number; plan_id: number }[] }>('/plans/links/');
  return new Map((body?.links ?? []).map((l) => [l.game_id, l.plan_id]));
}

export function buildPlan(id: number, touchDevice: boolean): Promise<{ game_id: number }> {
  return withBusyRetry(() =>
    api.post<{ game_id: number }>(apiPath`/plans/${seg.id(id)}/build/`, touchDevice ? { touch_device: true } : {}, { quiet503: true }),
  );
}

export interface Usage {
  plan_chat_available?: boolean;
  plan_chat_default?: boolean;
  plan_chat_readable?: boolean;
}

export const fetchUsage = () => api.get<Usage>('/users/usage/');
