// Turning a failed request into words for the user, and the small tests the feature
// code asks of a failure (not found, busy, signed out, offline).
import { AxiosError, AxiosHeaders, type AxiosResponse } from 'axios';
import { pageText } from '../i18n/pageText';
import { reportApiMessage } from './reporting';

export const NETWORK_TEXT = "We couldn't reach Korvel. Check your connection and try again.";
export const GENERAL_FAILURE_TEXT = "Something didn't work on our side. We're looking into it — your game is safe and nothing was lost.";
export const MEDIA_MODE_TEXT =
  'Media mode is not on this server yet. Nothing was built. Use a local API that has Media, or wait until it ships — do not use Build to ask for a media kit.';

// The app's own words for a failure, in the page's language (common namespace).
const networkText = () => pageText('common', 'apiError.network', NETWORK_TEXT);
const generalFailureText = () => pageText('common', 'apiError.general', GENERAL_FAILURE_TEXT);
const mediaModeText = () => pageText('common', 'apiError.mediaMode', MEDIA_MODE_TEXT);

const CODE_PATTERN = /^[a-z0-9_]{2,64}$/;
const NO_RESPONSE_CODES = new Set(['ERR_NETWORK', 'ECONNABORTED', 'ETIMEDOUT']);

export interface ApiErrorText {
  text: string;
  code?: string;
  ref?: string;
  detail?: string;
  status?: number;
}

/** The parts of a failed request that the helpers read (an AxiosError fits). */
export interface FailedRequest {
  message?: string;
  code?: string;
  config?: { method?: string; url?: string; baseURL?: string };
  request?: unknown;
  response?: {
    status: number;
    data?: unknown;
    headers?: unknown;
  };
}

function asFailed(error: unknown): FailedRequest {
  return typeof error === 'object' && error !== null ? (error as FailedRequest) : { message: String(error) };
}

export function statusOf(error: unknown): number | undefined {
  return asFailed(error).response?.status;
}

export function bodyOf(error: unknown): Record<string, unknown> {
  const data = asFailed(error).response?.data;
  return typeof data === 'object' && data !== null && !Array.isArray(data) ? (data as Record<string, unknown>) : {};
}

export function headerOf(error: unknown, name: string): string | undefined {
  const headers = asFailed(error).response?.headers;
  if (!headers) return undefined;
  if (headers instanceof AxiosHeaders) {
    const v = headers.get(name);
    return v == null ? undefined : String(v);
  }
  if (typeof (headers as Headers).get === 'function') {
    return (headers as Headers).get(name) ?? undefined;
  }
  const record = headers as Record<string, unknown>;
  const key = Object.keys(record).find((k) => k.toLowerCase() === name.toLowerCase());
  const v = key === undefined ? undefined : record[key];
  return v == null ? undefined : String(v);
}

const isCode = (value: unknown): value is string => typeof value === 'string' && CODE_PATTERN.test(value);
const nonEmpty = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

/** True for a 404 (including paths refused locally and optional GETs not served). */
export function isNotFound(error: unknown): boolean {
  return statusOf(error) === 404;
}

/** A 503 whose `error` says "no healthy workers": the server asks us to come back. */
export function isBusyError(error: unknown): boolean {
  if (statusOf(error) !== 503) return false;
  const e = bodyOf(error).error;
  return typeof e === 'string' && e.toLowerCase().includes('no healthy workers');
}

/** A 503 telling that the game engine or the live service is unreachable for now. */
export function isEngineUnavailable(error: unknown): boolean {
  if (statusOf(error) !== 503) return false;
  const body = bodyOf(error);
  return [body.code, body.error].some((c) => c === 'engine_unreachable' || c === 'live_failed');
}

export type ConnectionProblem = 'signedOut' | 'serverError' | 'unreachable' | 'offline';

export function classifyConnection(
  error: unknown,
  online: () => boolean = () => (typeof navigator === 'undefined' ? true : navigator.onLine),
): ConnectionProblem | null {
  const failed = asFailed(error);
  const status = failed.response?.status;
  if (status) return status === 401 || status === 403 ? 'signedOut' : 'serverError';
  const noResponse = (failed.code !== undefined && NO_RESPONSE_CODES.has(failed.code)) || failed.request !== undefined;
  if (!noResponse) return null;
  return online() ? 'unreachable' : 'offline';
}

function requestLine(failed: FailedRequest): string {
  const method = (failed.config?.method ?? 'get').toUpperCase();
  const url = failed.config?.url ?? '';
  const base = failed.config?.baseURL && !/^[a-z][a-z0-9+.-]*:/i.test(url) ? failed.config.baseURL : '';
  return `${method} ${base}${url}`;
}

function bodyText(data: unknown): string {
  if (data === undefined || data === null || data === '') return '';
  if (typeof data === 'string') return data.slice(0, 500);
  try {
    return JSON.stringify(data).slice(0, 1500);
  } catch {
    return String(data).slice(0, 500);
  }
}

function firstFieldMessage(body: Record<string, unknown>): string | undefined {
  for (const [key, value] of Object.entries(body)) {
    if (key === 'ref' || key === 'error' || key === 'code') continue;
    if (Array.isArray(value)) {
      const first = value.find(nonEmpty);
      if (first !== undefined) return first;
    }
  }
  return undefined;
}

/** The words shown for a failed request, with what support needs to find it. */
export function apiErrorText(error: unknown, fallback?: string): ApiErrorText {
  const failed = asFailed(error);
  const response = failed.response;
  if (!response || !response.status) {
    const network = failed.code === 'ERR_NETWORK' || failed.code === 'ECONNABORTED' || failed.message === 'Network Error';
    return {
      text: network ? networkText() : fallback || generalFailureText(),
      code: network ? 'network' : undefined,
      detail: failed.message,
    };
  }
  const status = response.status;
  const body = bodyOf(error);
  const code = isCode(body.error) ? body.error : nonEmpty(body.code) ? body.code : undefined;
  const ref = nonEmpty(body.ref) ? body.ref : headerOf(error, 'x-request-id');
  const detail = [`HTTP ${status}`, requestLine(failed), bodyText(response.data)].filter(Boolean).join('\n');

  let text: string | undefined = nonEmpty(body.message) ? body.message : undefined;
  if (text === undefined && status < 500) {
    if (nonEmpty(body.detail)) text = body.detail;
    else if (nonEmpty(body.error) && !isCode(body.error)) text = body.error;
    else text = firstFieldMessage(body);
  }
  if (text !== undefined && /run_mode must be one of/i.test(text)) text = mediaModeText();
  if (text === undefined && code === 'server_error') text = generalFailureText();
  if (text === undefined && fallback) text = fallback;
  if (text === undefined) {
    text = generalFailureText();
    if (status < 500) {
      reportApiMessage(`Unworded API error: ${status} ${code ?? ''}`.trimEnd(), {
        level: 'warning',
        tags: { component: 'unworded_error', api_status: String(status), error_code: code ?? '', backend_ref: ref ?? '' },
        extra: { detail },
        fingerprint: ['unworded-api-error', String(status), code ?? ''],
      });
    }
  }
  return { text, code, ref, detail, status };
}

/** A not-found failure made locally, shaped like a server's 404. */
export function notFoundError(message: string, code: string): AxiosError {
  const response = {
    status: 404,
    statusText: 'Not Found',
    data: {},
    headers: new AxiosHeaders(),
    config: { headers: new AxiosHeaders() },
  } as AxiosResponse;
  return new AxiosError(message, code, undefined, undefined, response);
}
