// The API calls of the studio. Every id placed in a path goes through the path-segment
// helper, so a value from the address bar or the server cannot steer a request.
import type { AxiosRequestConfig } from 'axios';
import { apiPath, seg } from '../../lib/api/apiPath';
import type { ApiClient } from '../../lib/api/client';
import type { GameRecord, PollAnswer, QueueItem, ServerMessage } from '../agent/types';

const POLL_TIMEOUT = 20_000;
const DISPATCH_TIMEOUT = 75_000;
const CANCEL_TIMEOUT = 20_000;

/** Session ids are opaque server tokens. */
const sid = (sessionId: string) => seg.token(sessionId);

export function studioApi(api: ApiClient, gameId: number) {
  const g = seg.id(gameId);
  return {
    game: () => api.get<GameRecord>(apiPath`/games/${g}/`),
    olderMessages: (beforeId: number) =>
      api.get<{ results: ServerMessage[]; has_more: boolean }>(apiPath`/games/${g}/messages/`, {
        params: { before_id: beforeId, page_size: 50 },
      }),
    poll: (params: Record<string, string | number>, signal?: AbortSignal) =>
      api.get<PollAnswer>(apiPath`/games/${g}/studio-poll/`, { params, timeout: POLL_TIMEOUT, signal }),
    heartbeat: () => api.post(apiPath`/games/${g}/heartbeat/`),
    ensureGameType: () => api.post<{ game_type?: string }>(apiPath`/games/${g}/ensure-game-type/`, {}),
    patchGame: (body: Record<string, unknown>) => api.patch(apiPath`/games/${g}/`, body),
    continue: (body: Record<string, unknown>, config: AxiosRequestConfig = {}) =>
      api.post<Record<string, unknown>>(apiPath`/games/${g}/continue/`, body, { timeout: DISPATCH_TIMEOUT, quiet503: true, ...config }),
    compact: () => api.post<{ session_id?: string }>(apiPath`/games/${g}/compact/`, {}, { timeout: DISPATCH_TIMEOUT, quiet503: true }),
    fixCrash: (errors: unknown[]) => api.post<{ session_id?: string }>(apiPath`/games/${g}/fix-crash/`, { errors }),
    steer: (body: Record<string, unknown>) => api.post<{ steer_id: string; status: string }>(apiPath`/games/${g}/steer/`, body),
    revert: (beforeSessionId: string) =>
      api.post<Record<string, unknown>>(apiPath`/games/${g}/revert/`, { before_session_id: beforeSessionId }),
    saveMessage: (body: Record<string, unknown>) => api.post(apiPath`/games/${g}/save-message/`, body),
    previewBuild: (sessionId: string) => api.post<Record<string, unknown>>(apiPath`/games/${g}/preview-build/`, { session_id: sessionId }),
    previewBuildStatus: (jobId: string) => api.get<Record<string, unknown>>(apiPath`/games/${g}/preview-build-status/${seg.token(jobId)}/`),
    queue: {
      create: (body: Record<string, unknown>) => api.post<QueueItem>(apiPath`/games/${g}/queue/`, body),
      update: (id: number, body: Record<string, unknown>) => api.patch<QueueItem>(apiPath`/games/${g}/queue/${seg.id(id)}/`, body),
      remove: (id: number) => api.delete(apiPath`/games/${g}/queue/${seg.id(id)}/`),
      reorder: (ids: number[]) => api.post(apiPath`/games/${g}/queue/reorder/`, { ids }),
      clear: () => api.post(apiPath`/games/${g}/queue/clear/`),
      settings: (paused: boolean) => api.patch(apiPath`/games/${g}/queue/settings/`, { paused }),
    },
  };
}

export function cancelRun(api: ApiClient, sessionId: string) {
  return api.post(apiPath`/games/cancel/${sid(sessionId)}/`, {}, { timeout: CANCEL_TIMEOUT });
}

export function setRunMode(api: ApiClient, sessionId: string, mode: string) {
  return api.post(apiPath`/games/set-mode/${sid(sessionId)}/`, { mode });
}

export function generateGame(api: ApiClient, body: Record<string, unknown>) {
  return api.post<Record<string, unknown>>(apiPath`/games/generate/`, body, { timeout: DISPATCH_TIMEOUT, quiet503: true });
}

/** A plan made from an "auto" prompt that the router handed to planning. */
export function createPlanFrom(api: ApiClient, body: Record<string, unknown>) {
  return api.post<{ id?: number }>('/plans/', body);
}

export type StudioApi = ReturnType<typeof studioApi>;
