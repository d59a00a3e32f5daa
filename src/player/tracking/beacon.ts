// Play records that must leave while the page closes. A beacon carries a text body of
// limited size (the browser keeps at most 64 KiB in flight for a page), so events that
// are too large are dropped on arrival and a flush is cut into bodies that fit.
import { REST_BASE } from '../../lib/config/buildSettings';
import { apiPath, seg, type ApiClient } from '../../lib/api';

export const BEACON_TYPE = 'text/plain;charset=UTF-8';
/** An event larger than this (as JSON) is dropped: it would crowd out the rest. */
export const EVENT_MAX_BYTES = 4096;
/** One beacon body at most; several of them stay within the browser's in-flight budget. */
export const BEACON_BODY_MAX_BYTES = 16 * 1024;
export const EVENTS_PER_BATCH = 100;

export type PlayRoute = 'start' | 'heartbeat' | 'events';

export function playApiPath(gameId: number, route: PlayRoute): string {
  if (route === 'start') return apiPath`/games/${seg.id(gameId)}/play/start/`;
  if (route === 'heartbeat') return apiPath`/games/${seg.id(gameId)}/play/heartbeat/`;
  return apiPath`/games/${seg.id(gameId)}/play/events/`;
}

const encoder = new TextEncoder();
export const jsonBytes = (value: unknown): number => encoder.encode(JSON.stringify(value)).length;

/**
 * Cuts events into batches of at most 100 whose body (with the token) stays under the
 * body limit; an event that alone exceeds it is left out.
 */
export function splitEventBatches(token: string, events: unknown[], maxBytes = BEACON_BODY_MAX_BYTES): unknown[][] {
  const base = jsonBytes({ play_token: token, events: [] });
  const batches: unknown[][] = [];
  let batch: unknown[] = [];
  let size = base;
  for (const event of events) {
    const bytes = jsonBytes(event) + 1;
    if (base + bytes > maxBytes) continue;
    if (batch.length >= EVENTS_PER_BATCH || size + bytes > maxBytes) {
      batches.push(batch);
      batch = [];
      size = base;
    }
    batch.push(event);
    size += bytes;
  }
  if (batch.length) batches.push(batch);
  return batches;
}

export interface BeaconDeps {
  navigator?: Pick<Navigator, 'sendBeacon'> | null;
  fetch?: typeof fetch | null;
  api?: Pick<ApiClient, 'post'>;
  restBase?: string;
}

/**
 * Sends a play record by beacon; when the browser has none or refuses it, by a keep-alive
 * request without credentials; when neither is possible, by the ordinary client.
 */
export function sendPlayBeacon(gameId: number, route: PlayRoute, body: unknown, deps: BeaconDeps = {}): void {
  const path = playApiPath(gameId, route);
  const url = `${(deps.restBase ?? REST_BASE).replace(/\/+$/, '')}${path}`;
  const text = JSON.stringify(body);
  const nav = deps.navigator === undefined ? (typeof navigator === 'undefined' ? null : navigator) : deps.navigator;
  try {
    if (nav && typeof nav.sendBeacon === 'function' && nav.sendBeacon(url, new Blob([text], { type: BEACON_TYPE }))) return;
  } catch {
    // fall through to a keep-alive request
  }
  const fetchFn = deps.fetch === undefined ? (typeof fetch === 'undefined' ? null : fetch) : deps.fetch;
  if (fetchFn) {
    try {
      void fetchFn(url, {
        method: 'POST',
        body: text,
        headers: { 'Content-Type': BEACON_TYPE },
        keepalive: true,
        credentials: 'omit',
      }).catch(() => {});
      return;
    } catch {
      // fall through to the ordinary client
    }
  }
  void deps.api?.post(path, body).catch(() => {});
}
