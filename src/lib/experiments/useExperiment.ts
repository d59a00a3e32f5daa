// A screen's variant: an override, else the server's assignment, else the page's own.
import { useQuery } from '@tanstack/react-query';
import { api } from '../api';
import { applyServerAssignments, anonymousVisitorId, readOverrides, variant } from './experiments';

const FRESH_MS = 5 * 60_000;

export async function loadServerAssignments(userId: number | null): Promise<Record<string, string>> {
  const anon = anonymousVisitorId();
  const answer = await api.get<{ assignments?: Record<string, string> }>('/users/experiments/active/', {
    params: anon !== 'unstored' ? { anon_id: anon } : undefined,
  });
  applyServerAssignments(answer?.assignments ?? {}, userId);
  return answer?.assignments ?? {};
}

/**
 * The server's assignments of a user (or of the anonymous visitor) as one query: the
 * session's load after sign-in and the screens that read a variant share its one request.
 */
export function serverAssignmentsQuery(userId: number | null) {
  const anon = anonymousVisitorId();
  return {
    queryKey: ['active-experiments', userId ?? (anon !== 'unstored' ? anon : 'anon')],
    queryFn: () => loadServerAssignments(userId),
    staleTime: FRESH_MS,
    gcTime: FRESH_MS,
  };
}

export function useExperiment(experiment: string, userId: number | null): string {
  const server = useQuery({ ...serverAssignmentsQuery(userId), refetchOnWindowFocus: false });
  return readOverrides()[experiment] ?? server.data?.[experiment] ?? variant(experiment, userId);
}
