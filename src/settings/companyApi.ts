// The company's calls to the organizations API and their queries. Invite tokens reach
// a path only through the token segment, so a token from the address cannot steer the
// request elsewhere.
import { useInfiniteQuery, useQuery, useQueryClient } from '@tanstack/react-query';
import { api, apiPath, seg } from '../lib/api';
import type { AuditEntry, Member } from './companyRoles';
import type { InviteRecord } from './inviteView';

export interface Policies {
  allow_public_publishing: boolean;
  allow_external_collaborators: boolean;
  link_join_enabled: boolean;
  data_isolation: boolean | string;
}

export interface Organization {
  id: number;
  name: string;
  slug: string;
  email_domains: string[];
  my_membership_id: number | null;
  my_role: string;
  policies: Policies;
}

export interface Invite {
  id: number;
  email: string;
  role: string;
  status: string;
  invited_by: { username: string } | null;
  created_at: string;
  expires_at: string;
}

export const ORG_KEY = ['organization', 'current'] as const;
export const MEMBERS_KEY = ['organization', 'members'] as const;
export const INVITES_KEY = ['organization', 'invites'] as const;
export const AUDIT_KEY = ['organization', 'audit'] as const;

const listOf = <T>(answer: unknown): T[] => {
  if (Array.isArray(answer)) return answer as T[];
  const results = (answer as { results?: unknown } | null)?.results;
  return Array.isArray(results) ? (results as T[]) : [];
};

export function useOrganization() {
  return useQuery({ queryKey: ORG_KEY, queryFn: () => api.get<Organization>(apiPath`/organizations/current/`), staleTime: 30_000 });
}

export function useMembers() {
  return useQuery({
    queryKey: MEMBERS_KEY,
    queryFn: async () => listOf<Member>(await api.get(apiPath`/organizations/current/members/`)),
    staleTime: 30_000,
  });
}

export function useInvites(enabled: boolean) {
  return useQuery({
    queryKey: INVITES_KEY,
    queryFn: async () => listOf<Invite>(await api.get(apiPath`/organizations/current/invites/`)),
    staleTime: 30_000,
    enabled,
  });
}

interface AuditPage {
  results: AuditEntry[];
  next_before: string | null;
}

export function useAudit() {
  return useInfiniteQuery({
    queryKey: AUDIT_KEY,
    initialPageParam: null as string | null,
    queryFn: async ({ pageParam }) => {
      const params: Record<string, string | number> = { limit: 50 };
      if (pageParam) params.before = pageParam;
      const answer = await api.get<Partial<AuditPage>>(apiPath`/organizations/current/audit-log/`, { params });
      return { results: listOf<AuditEntry>(answer), next_before: answer?.next_before ?? null };
    },
    getNextPageParam: (last) => last.next_before ?? undefined,
  });
}

export const renameCompany = (name: string) => api.patch<Organization>(apiPath`/organizations/current/`, { name });
export const savePolicies = (policies: Partial<Policies>) => api.patch<Organization>(apiPath`/organizations/current/`, { policies });
export const changeRole = (memberId: number, role: string) =>
  api.patch(apiPath`/organizations/current/members/${seg.id(memberId)}/`, { role });
export const removeMember = (memberId: number, transferTo: number | null) =>
  api.delete(apiPath`/organizations/current/members/${seg.id(memberId)}/`, {
    data: transferTo === null ? undefined : { transfer_games_to: transferTo },
  });
export const leaveCompany = () => api.post(apiPath`/organizations/current/leave/`);
export const sendInvite = (email: string, role: string) => api.post<Invite>(apiPath`/organizations/current/invites/`, { email, role });
export const revokeInvite = (id: number) => api.delete(apiPath`/organizations/current/invites/${seg.id(id)}/`);
export const resendInvite = (id: number) => api.post(apiPath`/organizations/current/invites/${seg.id(id)}/resend/`);

// Async, so a refused token is a rejected promise like any failed load.
export const fetchInvite = async (token: string) =>
  api.get<InviteRecord>(apiPath`/organizations/invites/${seg.token(token)}/`, { quiet404: true });
export const acceptInvite = async (token: string) =>
  api.post<{ organization: Organization; landing_game: { public_id: string } | null }>(
    apiPath`/organizations/invites/${seg.token(token)}/accept/`,
  );

/** After a membership change: every organization query is read again. */
export function useRefreshCompany() {
  const client = useQueryClient();
  return () => client.invalidateQueries({ predicate: (q) => String(q.queryKey[0] ?? '') === 'organization' });
}
