// A screen's variant: an override, else the server's assignment, else the page's own.
import { useQuery } from '@tanstack/react-query';
import { api } from '../api';
import { applyServerAssignments, anonymousVisitorId, readOverrides, variant } from './experiments';

export async function loadServerAssignments(userId: number | null): Promise<Record<string, string>> {
  const anon = anonymousVisitorId();
  const answer = await api.get<{ assignments?: Record<string, string> }>('/users/experiments/active/', {
    params: anon !== 'unstored' ? { anon_id: anon } : undefined,
  });
  applyServerAssignments(answer?.assignments ?? {}, userId);
  return answer?.assignments ?? {};
}

export function useExperiment(experiment: string, userId: number | null): string {
  const anon = anonymousVisitorId();
  const server = useQuery({
    queryKey: ['active-experiments', userId ?? (anon !== 'unstored' ? anon : 'anon')],
    queryFn: () => loadServerAssignments(userId),
    staleTime: 5 * 60_000,
    gcTime: 5 * 60_000,
    refetchOnWindowFocus: false,
  });
  return readOverrides()[experiment] ?? server.data?.[experiment] ?? variant(experiment, userId);
}
