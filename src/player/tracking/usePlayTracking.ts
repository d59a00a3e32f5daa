// The play tracking hook of the player pages, and the entry fields a play starts with.
import { useEffect, useRef, type RefObject } from 'react';
import { api as defaultApi } from '../../lib/api';
import { localStore, sessionStore, StorageKey, type SafeStorage } from '../../lib/storage';
import { productEvent } from '../../lib/telemetry';
import { contextTouch, storedAttribution } from '../../lib/telemetry/attribution';
import { detectDevice } from '../../lib/telemetry/device';
import { splitLanguagePath } from '../../lib/i18n/paths';
import { guestDeviceId } from '../protocol/frameHost';
import { frameSourceOrigin } from '../protocol/messages';
import { PlayTracker } from './playTracker';

const ENTRY_SURFACE_MAX_AGE_MS = 10 * 60 * 1000;
const MAX_TOUCH_POINTS = 64;

export interface EntryEnv {
  win: Window;
  given?: string | null;
  signedIn: boolean;
  session?: SafeStorage;
  local?: SafeStorage;
  now?: number;
}

/** The surface that brought the player to this game. */
export function entrySurface(env: EntryEnv): string {
  if (env.given) return env.given;
  const stored = (env.session ?? sessionStore).getJson<{ surface?: unknown; at?: unknown }>(StorageKey.entrySurface);
  const now = env.now ?? Date.now();
  if (
    stored &&
    typeof stored.surface === 'string' &&
    stored.surface &&
    typeof stored.at === 'number' &&
    now - stored.at <= ENTRY_SURFACE_MAX_AGE_MS
  ) {
    return stored.surface;
  }
  const doc = env.win.document;
  if (doc.documentElement.hasAttribute('data-vanity-boot')) return 'vanity';
  if (splitLanguagePath(env.win.location.pathname).rest.startsWith('/launch/')) return 'launch';
  return doc.referrer ? 'external' : 'direct';
}

/** The body of a play start. */
export function playEntryFields(env: EntryEnv): Record<string, unknown> {
  const { win } = env;
  const fields: Record<string, unknown> = { entry_surface: entrySurface(env) };
  const visit = (env.session ?? sessionStore).getJson<Record<string, unknown>>(StorageKey.visit);
  if (visit && typeof visit.referrer === 'string') fields.referrer = visit.referrer;
  else if (win.document.referrer) fields.referrer = win.document.referrer;
  const touch = contextTouch(storedAttribution(() => win.document.cookie).last_touch);
  if (touch) for (const [k, v] of Object.entries(touch)) if (v !== undefined && !(k in fields)) fields[k] = v;
  if (!env.signedIn) fields.device_id = guestDeviceId(env.local ?? localStore);
  const touches = Math.min(win.navigator.maxTouchPoints ?? 0, MAX_TOUCH_POINTS);
  if (touches > 0) fields.touch_points = touches;
  const d = detectDevice(win);
  fields.device = {
    os: d.os,
    browser: d.browser,
    screen_width: d.screen_width,
    viewport_width: d.viewport_width,
    pixel_ratio: d.pixel_ratio,
  };
  return fields;
}

export interface PlayTrackingOptions {
  surface: 'play' | 'launch';
  isOwner: boolean;
  gameName?: string | null;
  gamePublicId?: string | null;
  game?: { analytics?: Record<string, unknown> } | null;
  entrySurface?: string | null;
  signedIn: boolean;
  frameRef: RefObject<HTMLIFrameElement | null>;
}

/**
 * Tracks a play while enabled; a new game id starts over. The tracker lives in a ref and
 * never sets React state, so its per-second work causes no render.
 */
export function usePlayTracking(gameId: number | null, enabled: boolean, options: PlayTrackingOptions): void {
  const latest = useRef(options);
  latest.current = options;
  useEffect(() => {
    if (!enabled || gameId === null) return;
    const o = latest.current;
    const tracker = new PlayTracker(
      gameId,
      {
        surface: o.surface,
        isOwner: o.isOwner,
        gameName: o.gameName,
        gamePublicId: o.gamePublicId,
        analytics: o.game?.analytics,
        entryFields: () => playEntryFields({ win: window, given: latest.current.entrySurface, signedIn: latest.current.signedIn }),
      },
      {
        api: defaultApi,
        win: window,
        frameWindow: () => latest.current.frameRef.current?.contentWindow ?? null,
        frameOrigin: () => {
          const src = latest.current.frameRef.current?.getAttribute('src');
          return src ? frameSourceOrigin(src, window.location.href) : null;
        },
        report: productEvent,
      },
    );
    tracker.start();
    return () => tracker.stop();
  }, [gameId, enabled]);
}
