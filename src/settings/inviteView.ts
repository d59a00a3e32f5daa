// What the company invite page shows, from the address, the loaded invite and the
// session: one decision table, so the page only draws it.
import type { CompanyErrorCode } from './companyRoles';

export interface InviteRecord {
  organization: { id?: number; name: string; slug: string };
  email: string;
  role: string;
  status: string;
  invited_by?: { username?: string | null; name?: string | null } | null;
}

export type InviteLoad =
  { state: 'loading' } | { state: 'loaded'; invite: InviteRecord } | { state: 'failed'; status: number | undefined; code: string | null };

export type StatusView = 'expired' | 'revoked' | 'used';

export type InviteView =
  | { kind: 'invalid' }
  | { kind: 'loadFailed' }
  | { kind: 'loading' }
  | { kind: 'alreadyIn' }
  | { kind: 'status'; status: StatusView }
  | { kind: 'signedOut' }
  | { kind: 'join' };

const STATUS_OF_CODE: Record<string, StatusView> = { invite_expired: 'expired', invite_revoked: 'revoked', invite_used: 'used' };

export function statusView(status: string): StatusView {
  if (status === 'expired') return 'expired';
  if (status === 'revoked') return 'revoked';
  return 'used';
}

export function inviteView(s: {
  tokenValid: boolean;
  load: InviteLoad;
  signedIn: boolean;
  myOrgSlug: string | null | undefined;
}): InviteView {
  if (!s.tokenValid) return { kind: 'invalid' };
  if (s.load.state === 'loading') return { kind: 'loading' };
  if (s.load.state === 'failed') {
    if (s.load.code && s.load.code in STATUS_OF_CODE) return { kind: 'status', status: STATUS_OF_CODE[s.load.code] };
    return s.load.status === 404 ? { kind: 'invalid' } : { kind: 'loadFailed' };
  }
  const { invite } = s.load;
  if (s.signedIn && s.myOrgSlug && s.myOrgSlug === invite.organization.slug) return { kind: 'alreadyIn' };
  if (invite.status !== 'pending') return { kind: 'status', status: statusView(invite.status) };
  return s.signedIn ? { kind: 'join' } : { kind: 'signedOut' };
}

export type AcceptFailure = { kind: 'mismatch' } | { kind: 'status'; status: StatusView } | { kind: 'otherCompany' } | { kind: 'generic' };

export function acceptFailure(code: string | CompanyErrorCode | null): AcceptFailure {
  if (code === 'invite_email_mismatch') return { kind: 'mismatch' };
  if (code === 'invite_expired') return { kind: 'status', status: 'expired' };
  if (code === 'invite_revoked') return { kind: 'status', status: 'revoked' };
  if (code === 'member_of_other_organization') return { kind: 'otherCompany' };
  return { kind: 'generic' };
}

/** Where an accepted invite leads: the landing game, else the company's members page. */
export function acceptTarget(answer: { landing_game?: { public_id?: unknown } | null }): string {
  const id = answer.landing_game?.public_id;
  return typeof id === 'string' && id !== '' ? `/play/${encodeURIComponent(id)}` : '/settings/company';
}
