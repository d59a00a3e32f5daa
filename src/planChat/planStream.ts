// The plan chat's streamed reply: a POST answered with server-sent events. It goes
// through fetch (the shared client cannot stream), so the same headers are set here.
import { api, apiPath, seg } from '../lib/api';
import { API_ORIGIN } from '../lib/config/buildSettings';
import { localStore, StorageKey } from '../lib/storage';
import { readEventStream, type StreamEvent } from './sse';

export class PlanStreamError extends Error {
  constructor(
    readonly status: number,
    readonly body: Record<string, unknown> | null,
  ) {
    super(`plan stream failed (${status})`);
    this.name = 'PlanStreamError';
  }
}

export interface PlanMessageBody {
  content: string;
  stream: true;
  style_reference_urls?: string[];
}

export async function streamPlanMessage(
  planId: number,
  body: PlanMessageBody,
  onEvent: (e: StreamEvent) => void,
  signal?: AbortSignal,
  fetchImpl: typeof fetch = fetch,
): Promise<void> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json', Accept: 'text/event-stream' };
  const authorization = api.authorization();
  if (authorization) headers.Authorization = authorization;
  const anon = localStore.get(StorageKey.anonId);
  if (anon) headers['X-Anon-Id'] = anon;
  const url = `${API_ORIGIN}/api${apiPath`/plans/${seg.id(planId)}/messages/`}`;
  const answer = await fetchImpl(url, { method: 'POST', headers, body: JSON.stringify(body), signal });
  if (!answer.ok || !answer.body) {
    let parsed: Record<string, unknown> | null = null;
    try {
      const json: unknown = await answer.json();
      parsed = json && typeof json === 'object' ? (json as Record<string, unknown>) : null;
    } catch {
      parsed = null;
    }
    throw new PlanStreamError(answer.status, parsed);
  }
  await readEventStream(answer.body, onEvent);
}
