// "Something's wrong": a player's problem report with what helps to find the fault (the
// page, the build, the newest errors). The body stays under 16,384 bytes of UTF-8: the
// oldest error entries go first, then the list itself.
import { api, apiPath } from '../lib/api';
import { bodyOf, headerOf, statusOf } from '../lib/api/errors';
import { BUILD_COMMIT } from '../lib/config/buildSettings';
import { cutCodePoints, utf8Bytes } from '../gameChat/model';

export const REPORT_MAX_BYTES = 16_384;
export const SENTENCE_MAX = 500;
const ERRORS_MAX = 10;

export interface ProblemInput {
  reportId: string;
  page: string;
  sentence: string;
  gameId: number;
  buildId: string | null;
  sessionId: string | null;
  client: { app_version: string; os: string; browser: string; device: string };
  errors: Array<{ message: string; at: string }>;
}

/** The report's body: lengths cut by characters, the whole kept under the byte limit. */
export function problemBody(input: ProblemInput): Record<string, unknown> {
  const sentence = cutCodePoints(input.sentence.trim(), SENTENCE_MAX);
  const body: Record<string, unknown> = {
    report_id: input.reportId,
    surface: 'player',
    page: cutCodePoints(input.page, 300),
    ...(sentence ? { sentence } : {}),
    game_id: input.gameId,
    build_id: input.buildId === null ? null : cutCodePoints(input.buildId, 100),
    session_id: input.sessionId === null ? null : cutCodePoints(input.sessionId, 100),
    client: {
      app_version: cutCodePoints(input.client.app_version, 100),
      os: input.client.os,
      browser: cutCodePoints(input.client.browser, 100),
      device: input.client.device,
    },
  };
  const errors = input.errors.slice(-ERRORS_MAX).map((e) => ({ message: cutCodePoints(e.message, 300), at: e.at }));
  while (errors.length > 0 && utf8Bytes(JSON.stringify({ ...body, errors })) > REPORT_MAX_BYTES) errors.shift();
  if (errors.length > 0) body.errors = errors;
  return body;
}

export type ProblemOutcome = { kind: 'sent' } | { kind: 'invalid' } | { kind: 'throttled'; retryAfter: number | null } | { kind: 'failed' };

/** What an answer means for the form. */
export function problemOutcome(error: unknown): ProblemOutcome {
  const status = statusOf(error);
  if (status === 400 || status === 413) return { kind: 'invalid' };
  if (status === 429) {
    const fromBody = Number(bodyOf(error).retry_after);
    const fromHeader = Number(headerOf(error, 'retry-after'));
    const retry = [fromBody, fromHeader].find((n) => Number.isFinite(n) && n > 0) ?? null;
    return { kind: 'throttled', retryAfter: retry };
  }
  return { kind: 'failed' };
}

export async function sendProblemReport(body: Record<string, unknown>): Promise<ProblemOutcome> {
  try {
    await api.post(apiPath`/reports/`, body, { timeout: 15_000 });
    return { kind: 'sent' };
  } catch (error) {
    return problemOutcome(error);
  }
}

export const appVersion = () => cutCodePoints(`web ${BUILD_COMMIT}`, 100);
