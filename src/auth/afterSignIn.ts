// What follows a sign-in: the campaign attribution and a pending referral reach the
// account, guest play progress is claimed, and a pending invitation or new-game
// hand-off decides where the user goes. Every call here is best effort: a failure is
// logged and never blocks the sign-in itself.
import { apiPath, type ApiClient } from '../lib/api';
import { localStore, sessionStore, StorageKey, type SafeStorage } from '../lib/storage';
import { storedAttribution, type StoredAttribution } from '../lib/telemetry';
import type { User } from './session';

type Log = Pick<Console, 'warn'>;

/** POST /users/me/attribution/ when there is any touch to tell. */
export async function sendStoredAttribution(
  api: ApiClient,
  attribution: StoredAttribution = storedAttribution(),
  log: Log = console,
): Promise<void> {
  if (!attribution.first_touch && !attribution.last_touch) return;
  try {
    await api.post(apiPath`/users/me/attribution/`, attribution);
  } catch (error) {
    log.warn('attachAttribution failed (non-fatal):', error);
  }
}

/** Applies a referral code held since the visit; true when the server took it. */
export async function applyPendingReferral(api: ApiClient, storage: SafeStorage = localStore, log: Log = console): Promise<boolean> {
  const code = storage.get(StorageKey.pendingReferral);
  if (!code) return false;
  try {
    await api.post(apiPath`/users/apply-referral/`, { referral_code: code });
    storage.remove(StorageKey.pendingReferral);
    return true;
  } catch (error) {
    log.warn('applyReferral failed (non-fatal):', error);
    return false;
  }
}

/**
 * Claims the play progress of this device's guest id for the signed-in account; on
 * success the page forgets the guest id (and tells the auth bridge to forget it).
 */
export async function claimGuestSession(
  api: ApiClient,
  storage: SafeStorage = localStore,
  onForgotten?: (guestId: string) => void,
  log: Log = console,
): Promise<boolean> {
  const deviceId = storage.get(StorageKey.playGuestDevice);
  if (!deviceId) return false;
  try {
    await api.post(apiPath`/play/guest-session/claim/`, { device_id: deviceId });
  } catch (error) {
    log.warn('[auth] guest session claim failed:', error);
    return false;
  }
  if (storage.get(StorageKey.playGuestDevice) === deviceId) storage.remove(StorageKey.playGuestDevice);
  onForgotten?.(deviceId);
  return true;
}

const PENDING_INVITE_TTL_MS = 24 * 60 * 60 * 1000;

/** A pending organization invite or share token: taken once, ignored after 24 hours. */
export function takePendingCompanyToken(kind: 'invite' | 'share', storage: SafeStorage = localStore, now = Date.now()): string | null {
  const key = kind === 'invite' ? StorageKey.pendingCompanyInvite : StorageKey.pendingCompanyShare;
  if (storage.get(key) === null) return null;
  const entry = storage.getJson<{ token?: unknown; at?: unknown }>(key);
  storage.remove(key);
  if (!entry || typeof entry.token !== 'string' || entry.token === '' || typeof entry.at !== 'number') return null;
  const age = now - entry.at;
  return age >= 0 && age <= PENDING_INVITE_TTL_MS ? entry.token : null;
}

export const companyInvitePath = (token: string) => `/company-invite/${encodeURIComponent(token)}`;
export const companySharePath = (token: string) => `/play/${encodeURIComponent(token)}`;

export interface NewGameHandoff {
  prompt: string;
  styleImageSrc?: string;
  runMode?: string;
}

/** The prompt a visitor typed before signing in, as router state for /create (the prompt key is used up). */
export function takePendingPrompt(storage: SafeStorage = sessionStore): NewGameHandoff | null {
  const prompt = storage.get(StorageKey.pendingPrompt);
  if (!prompt) return null;
  storage.remove(StorageKey.pendingPrompt);
  const handoff: NewGameHandoff = { prompt };
  const image = storage.get(StorageKey.pendingStyleImage);
  const runMode = storage.get(StorageKey.pendingRunMode);
  if (image) handoff.styleImageSrc = image;
  if (runMode) handoff.runMode = runMode;
  return handoff;
}

const NEW_ACCOUNT_WINDOW_MS = 30 * 60 * 1000;

/** Joined within the last 30 minutes: the sign-up counts as a registration. */
export function joinedRecently(user: User, now = Date.now()): boolean {
  const joined = typeof user.date_joined === 'string' ? Date.parse(user.date_joined) : NaN;
  return Number.isFinite(joined) && now - joined >= 0 && now - joined <= NEW_ACCOUNT_WINDOW_MS;
}
