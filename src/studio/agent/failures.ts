// Wording of failed runs and failed requests in the chat, and the refusals the server
// gives (refused images, the safety check).
import { apiErrorText, bodyOf, statusOf, type ApiErrorText } from '../../lib/api/errors';
import type { AgentT, AgentTextKey } from './texts';
import type { GenerationStatus } from './types';

export type FailureCode =
  | 'interrupted'
  | 'at_capacity'
  | 'high_demand'
  | 'upstream_stall'
  | 'stalled'
  | 'session_reset'
  | 'storage_unavailable'
  | 'not_built'
  | 'declined'
  | 'internal';

export const FAILURE_TEXT_KEYS: Record<FailureCode, AgentTextKey> = {
  interrupted: 'agent.generationFailed',
  at_capacity: 'agent.generationAtCapacity',
  high_demand: 'agent.generationHighDemand',
  upstream_stall: 'agent.generationUpstreamStall',
  stalled: 'agent.generationStalled',
  session_reset: 'agent.generationSessionReset',
  storage_unavailable: 'agent.generationStorageUnavailable',
  not_built: 'agent.generationNotBuilt',
  declined: 'agent.generationDeclined',
  internal: 'agent.generationGeneric',
};

const MESSAGE_RULES: [RegExp, FailureCode][] = [
  [/restarted|interrupted|stopped early/i, 'interrupted'],
  [/at capacity|rate limit|429/i, 'at_capacity'],
  [/high demand|unusually busy/i, 'high_demand'],
  [/stopped responding|connection timed out/i, 'upstream_stall'],
  [/conversation history/i, 'session_reset'],
];

/** Own keys only: a server code such as "constructor" must not match the object's prototype. */
export function isFailureCode(code: unknown): code is FailureCode {
  return typeof code === 'string' && Object.hasOwn(FAILURE_TEXT_KEYS, code);
}

/** The wording of a failure code in the reader's texts, or null for a code this side does not know. */
export function failureCodeWording(code: string, t: AgentT): string | null {
  return isFailureCode(code) ? t(FAILURE_TEXT_KEYS[code]) : null;
}

export function failureCode(report: Pick<GenerationStatus, 'error_code' | 'error_message'>): FailureCode {
  const code = report.error_code;
  if (isFailureCode(code)) return code;
  const message = typeof report.error_message === 'string' ? report.error_message : '';
  for (const [pattern, result] of MESSAGE_RULES) if (pattern.test(message)) return result;
  return 'internal';
}

export function failureText(report: GenerationStatus, t: AgentT): { text: string; code: FailureCode } {
  const code = failureCode(report);
  let text = t(FAILURE_TEXT_KEYS[code]);
  if (code === 'declined' && typeof report.declined_alternative === 'string') {
    const alt = report.declined_alternative.replace(/\s+/g, ' ').trim();
    if (alt) text += ` ${alt.length > 300 ? `${alt.slice(0, 299)}…` : alt}`;
  }
  if (code !== 'not_built' && code !== 'declined' && report.self_reported === true) text += ` ${t('agent.reportedToTeam')}`;
  return { text, code };
}

/** Request failure wording of a chat error (text, code, ref and detail for copying). */
export function requestFailure(error: unknown, t: AgentT, fallback?: string): ApiErrorText {
  const worded = apiErrorText(error, fallback);
  if (worded.code === 'network') return { ...worded, text: t('agent.networkError') };
  return worded;
}

/** The wording of a continue that failed. */
export function sendFailure(error: unknown, t: AgentT): ApiErrorText {
  const status = statusOf(error);
  const worded = requestFailure(error, t, t('agent.sendFailed'));
  if (status === 401) return { ...worded, text: t('agent.signedOutElsewhere') };
  const busy =
    status === 503 &&
    String(bodyOf(error).error ?? '')
      .toLowerCase()
      .includes('no healthy workers');
  if (status === 409 || busy) return { ...worded, text: t('agent.sendStillFinishing') };
  return worded;
}

/** A refusal by the safety check: its message, or null when the failure is another. */
export function safetyRefusal(error: unknown): { message: string } | null {
  const body = bodyOf(error);
  const detail = body.detail;
  const blocked =
    body.error === 'prompt_blocked' ||
    (typeof detail === 'object' && detail !== null && (detail as Record<string, unknown>).error === 'prompt_blocked') ||
    (statusOf(error) === 403 && body.code === 'prompt_rejected');
  if (!blocked) return null;
  return { message: typeof body.message === 'string' ? body.message.trim() : '' };
}

const REFUSED_IMAGE_CODES = new Set(['image_host_not_allowed', 'disallowed_image_urls']);

/** The addresses of a refused-images answer, or null when the failure is another. */
export function refusedImages(error: unknown): string[] | null {
  if (statusOf(error) !== 400) return null;
  const body = bodyOf(error);
  const code = [body.error, body.code].find((c) => typeof c === 'string' && REFUSED_IMAGE_CODES.has(c.toLowerCase()));
  if (!code) return null;
  return Array.isArray(body.urls) ? body.urls.filter((u): u is string => typeof u === 'string') : [];
}

const IMAGE_NAME = /\.(png|jpe?g|gif|webp|avif|bmp|heic|svg)$/i;

function imageName(address: string, t: AgentT): string {
  if (address.startsWith('data:')) return t('agent.imageRejectedScreenshot');
  try {
    const url = new URL(address);
    const last = url.pathname.split('/').filter(Boolean).pop() ?? '';
    return IMAGE_NAME.test(last) ? decodeURIComponent(last) : url.host;
  } catch {
    return address.length > 60 ? `${address.slice(0, 57)}…` : address;
  }
}

/** "photo.png", "a game screenshot", "photo.png and 2 more", "an attached image". */
export function imageItem(addresses: readonly string[], t: AgentT): string {
  if (addresses.length === 0) return t('agent.imageRejectedUnnamed');
  const first = imageName(addresses[0], t);
  return addresses.length === 1 ? first : t('agent.imageRejectedMany', { first, more: addresses.length - 1 });
}

/** The images an answer (or a failure body) says were left out. */
export function ignoredImages(body: unknown): { urls: string[]; warning?: string } | null {
  if (typeof body !== 'object' || body === null) return null;
  const b = body as Record<string, unknown>;
  const urls = Array.isArray(b.ignored_image_urls) ? b.ignored_image_urls.filter((u): u is string => typeof u === 'string') : [];
  const warning = typeof b.image_warning === 'string' && b.image_warning.trim() ? b.image_warning : undefined;
  if (urls.length === 0 && !warning) return null;
  return { urls, warning };
}
