// Company invite tokens arrive in the address bar: only a well-formed token is kept,
// used in a path (through the path-segment helper) or remembered across sign-in. The
// token itself never goes to the console or to analytics.
import { checkSegment, seg } from '../lib/api/apiPath';
import { localStore, StorageKey, type SafeStorage } from '../lib/storage';

/** The token when it could name an invite, else null (the page shows the invalid view). */
export function validInviteToken(raw: string | undefined | null): string | null {
  if (typeof raw !== 'string' || raw === '') return null;
  return checkSegment(seg.token(raw)) === null ? null : raw;
}

/** Remembered while a signed-out visitor signs in; taken once, good for 24 hours. */
export function rememberPendingInvite(token: string, storage: SafeStorage = localStore, now = Date.now()): boolean {
  if (validInviteToken(token) === null) return false;
  storage.setJson(StorageKey.pendingCompanyInvite, { token, at: now });
  return true;
}

export function forgetPendingInvite(storage: SafeStorage = localStore): void {
  storage.remove(StorageKey.pendingCompanyInvite);
}
