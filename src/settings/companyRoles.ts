// Who may do what in a company, apart from React: the page guard, the role choices of
// the members list, its order, and the reading of audit entries.

export const ROLES = ['owner', 'admin', 'member', 'viewer'] as const;
export type Role = (typeof ROLES)[number];

export const isRole = (value: unknown): value is Role => typeof value === 'string' && (ROLES as readonly string[]).includes(value);
export const isCompanyAdmin = (role: unknown): boolean => role === 'owner' || role === 'admin';

export type CompanyGuardDecision = 'render' | '/settings/account' | '/settings/company';

/** No company: the account page; an administrators' page for anyone else: the members page. */
export function companyGuardDecision(org: { role?: unknown } | null | undefined, adminOnly: boolean): CompanyGuardDecision {
  if (!org) return '/settings/account';
  if (adminOnly && !isCompanyAdmin(org.role)) return '/settings/company';
  return 'render';
}

/**
 * The roles an administrator may give another member, or null when the row has no
 * selector (one's own row, a non-administrator, an admin facing an owner).
 */
export function roleChoices(viewer: unknown, target: { role: unknown; self: boolean }): Role[] | null {
  if (target.self || !isCompanyAdmin(viewer)) return null;
  if (viewer === 'owner') return [...ROLES];
  if (target.role === 'owner') return null;
  return ['admin', 'member', 'viewer'];
}

export interface MemberUser {
  id: number;
  username: string;
  name?: string | null;
  email?: string | null;
  profile_picture_url?: string | null;
}

export interface Member {
  id: number;
  user: MemberUser;
  role: string;
  status: string;
  games_count: number;
}

export const memberName = (m: Member): string => m.user.name?.trim() || m.user.username;

const rank = (role: string) => {
  const i = (ROLES as readonly string[]).indexOf(role);
  return i === -1 ? ROLES.length : i;
};

/** The viewer's own membership first, then by role, then by name. */
export function sortMembers(members: readonly Member[], myMembershipId: number | null | undefined): Member[] {
  return [...members].sort((a, b) => {
    if (a.id === myMembershipId) return -1;
    if (b.id === myMembershipId) return 1;
    return rank(a.role) - rank(b.role) || memberName(a).localeCompare(memberName(b));
  });
}

/** Who may receive a removed member's games: the other active members. */
export function transferCandidates(members: readonly Member[], removedId: number): Member[] {
  return members.filter((m) => m.id !== removedId && m.status === 'active');
}

/** Only the owners of the company, and this is one of them alone. */
export function isOnlyOwner(members: readonly Member[], myMembershipId: number | null | undefined): boolean {
  const owners = members.filter((m) => m.role === 'owner');
  return owners.length === 1 && owners[0].id === myMembershipId;
}

export interface AuditEntry {
  id?: number | string;
  action: string;
  actor: { name?: string | null; username?: string | null } | null;
  actor_is_staff?: boolean;
  created_at: string;
  summary?: string;
}

export const AUDIT_CATEGORIES = ['member', 'invite', 'policy', 'game', 'organization', 'staff'] as const;
export type AuditIcon = (typeof AUDIT_CATEGORIES)[number] | 'other';

export function auditIcon(entry: Pick<AuditEntry, 'action' | 'actor_is_staff'>): AuditIcon {
  if (entry.actor_is_staff) return 'staff';
  const category = entry.action.split('.')[0];
  return (AUDIT_CATEGORIES as readonly string[]).includes(category) ? (category as AuditIcon) : 'other';
}

export type AuditActor = { kind: 'staff' } | { kind: 'system' } | { kind: 'person'; name: string };

export function auditActor(entry: Pick<AuditEntry, 'actor' | 'actor_is_staff'>): AuditActor {
  if (entry.actor_is_staff) return { kind: 'staff' };
  const name = entry.actor?.name?.trim() || entry.actor?.username?.trim();
  return name ? { kind: 'person', name } : { kind: 'system' };
}

/** Server error codes with a text of their own. */
export const COMPANY_ERROR_CODES = [
  'already_member',
  'member_of_other_organization',
  'last_owner',
  'invite_pending',
  'domain_not_allowed',
] as const;
export type CompanyErrorCode = (typeof COMPANY_ERROR_CODES)[number];

export function companyErrorCode(body: unknown): CompanyErrorCode | null {
  const code = typeof body === 'object' && body !== null ? (body as { error?: unknown; code?: unknown }) : null;
  const value = code?.error ?? code?.code;
  return (COMPANY_ERROR_CODES as readonly unknown[]).includes(value) ? (value as CompanyErrorCode) : null;
}
